// The in-game menus on a real game session: pausing (and when it stops time), the HUD's console and
// inventory and the game-over menu keeping the pause key, the application rolled up, the respawn
// countdown, free respawns counted down to the advertisement button, and an advertisement
// dismissed before its reward bringing the respawn menu back.
#include "engine/app_lifecycle.h"
#include "engine/input/input_state.h"
#include "engine/preferences.h"
#include "engine/ui/text.h"
#include "game/ads/ads_services.h"
#include "game/ads/advertising_viewer.h"
#include "game/frontend/free_respawnes_controller.h"
#include "game/hosting/death_screen.h"
#include "game/hosting/ingame_menu.h"
#include "support/scripted_ads.h"
#include "support/spine_session.h"
#include "voxel/keyboard_mouse_input.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

using test::SpineSession;
using test::TestRuntime;

IngameMenu& Menu(TestRuntime& t) { return *t->scenes().FindObjectOfType<IngameMenu>(); }
bool Shown(const Handle<GameObject>& o) { return o && o->activeSelf(); }

// One press of Escape through the keyboard, as the window writes it.
void PressEscape(SpineSession& s, TestRuntime& t) {
    auto& keyboard = *dynamic_cast<voxel::KeyboardMouseInput*>(voxel::VoxelWorld::Instance(*t)->input());
    keyboard.devices.held = {"Escape"};
    s.group.Step();
    keyboard.devices.held.clear();
    s.group.Step();
}

TEST(IngameMenu, APauseStopsTimeOnlyWhileTheHostIsAlone) {
    SpineSession s;
    TestRuntime& host = s.Host();
    IngameMenu& menu = Menu(host);
    PressEscape(s, host);
    EXPECT_TRUE(Shown(menu.pausedMenu));
    EXPECT_FALSE(voxel::VoxelWorld::Instance(*host)->input()->enabled) << "the player's input stops";
    EXPECT_TRUE(host->Static<InputState>().cursorVisible);
    EXPECT_EQ(host->clock().timeScale(), 0) << "alone, the pause stops the world";
    const double stopped = host->clock().time();
    s.group.Step(10);
    EXPECT_EQ(host->clock().time(), stopped);

    TestRuntime& guest = s.Join("guest");
    s.group.Step();
    EXPECT_TRUE(Shown(menu.pausedMenu)) << "still paused for the host";
    EXPECT_EQ(host->clock().timeScale(), 1) << "but the server runs on for the guest";
    // A client's pause stops nothing of the world either.
    PressEscape(s, guest);
    EXPECT_TRUE(Shown(Menu(guest).pausedMenu));
    EXPECT_EQ(guest->clock().timeScale(), 1);

    menu.ContinueGame();
    s.group.Step();
    EXPECT_FALSE(Shown(menu.pausedMenu));
    EXPECT_TRUE(voxel::VoxelWorld::Instance(*host)->input()->enabled);
    EXPECT_TRUE(host->Static<InputState>().cursorLocked) << "mouse look again";
}

TEST(IngameMenu, TheHudsConsoleAndInventoryAndTheGameOverMenuKeepThePauseKey) {
    SpineSession s;
    TestRuntime& host = s.Host();
    IngameMenu& menu = Menu(host);
    voxel::IVoxelUI& hud = *voxel::VoxelWorld::Instance(*host)->ui();
    struct Case {
        const char* name;
        void (voxel::IVoxelUI::*open)(bool);
        bool (voxel::IVoxelUI::*isOpen)() const;
    } cases[] = {{"the console", &voxel::IVoxelUI::ToggleConsoleVisibility, &voxel::IVoxelUI::IsConsoleVisible},
                 {"the inventory", &voxel::IVoxelUI::ToggleInventoryVisibility, &voxel::IVoxelUI::IsInventoryVisible}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (hud.*c.open)(true);
        s.group.Step();
        ASSERT_TRUE((hud.*c.isOpen)());
        PressEscape(s, host);
        EXPECT_FALSE((hud.*c.isOpen)()) << "the HUD closes it on that Escape";
        EXPECT_FALSE(Shown(menu.pausedMenu)) << "and the menu stays shut";
        PressEscape(s, host);
        EXPECT_TRUE(Shown(menu.pausedMenu)) << "with it closed the key pauses";
        menu.ContinueGame();
        s.group.Step();
    }

    menu.GameOver();
    EXPECT_TRUE(Shown(menu.gameOverMenu));
    PressEscape(s, host);
    EXPECT_FALSE(Shown(menu.pausedMenu));
}

TEST(IngameMenu, BehindThePauseMenuTheHudOpensNothing) {
    SpineSession s;
    TestRuntime& host = s.Host();
    IngameMenu& menu = Menu(host);
    voxel::VoxelWorld& world = *voxel::VoxelWorld::Instance(*host);
    voxel::IVoxelUI& hud = *world.ui();
    auto& keyboard = *dynamic_cast<voxel::KeyboardMouseInput*>(world.input());
    auto press = [&](const char* key) {
        keyboard.devices.held = {key};
        s.group.Step();
        keyboard.devices.held.clear();
        s.group.Step();
    };
    auto pressReturn = [&] {
        InputState& keys = host->Static<InputState>();
        keys.BeginFrame();
        keys.SetKey(Key::Return, true);
        s.group.Step();
        keys.BeginFrame();
        keys.SetKey(Key::Return, false);
        s.group.Step();
    };
    PressEscape(s, host);
    ASSERT_TRUE(Shown(menu.pausedMenu));
    press("F1");
    pressReturn();
    press("Tab");
    EXPECT_FALSE(hud.IsConsoleVisible());
    EXPECT_FALSE(hud.IsInventoryVisible());
    EXPECT_FALSE(world.input()->enabled) << "the player stays still behind the menu";
    menu.ContinueGame();
    s.group.Step();
    press("F1");
    EXPECT_TRUE(hud.IsConsoleVisible()) << "in play the key opens the console";
}

TEST(IngameMenu, RollingTheApplicationUpTogglesThePauseOnce) {
    struct Case {
        const char* name;
        bool pausedBefore;
        bool pausedAfter;
    } cases[] = {{"while running", false, true}, {"while paused", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpineSession s;
        TestRuntime& host = s.Host();
        IngameMenu& menu = Menu(host);
        if (c.pausedBefore) menu.PauseGame();
        s.group.Step();
        // To the background and back between two frames, as a phone does it.
        AppLifecycle& app = AppLifecycle::Of(*host);
        app.SetWindowState(false, true);
        app.SetWindowState(true, false);
        s.group.Step(2);
        EXPECT_EQ(Shown(menu.pausedMenu), c.pausedAfter);
        EXPECT_EQ(host->clock().timeScale(), c.pausedAfter ? 0 : 1);
    }
}

TEST(IngameMenu, TheCountdownRoundsUpToWholeSeconds) {
    SpineSession s;
    TestRuntime& host = s.Host();
    IngameMenu& menu = Menu(host);
    for (float seconds : {14.2f, 15.0f}) {
        menu.UpdateCountdown(seconds);
        EXPECT_EQ(menu.countdownDisplay->text, "RESPAWN IN: 15 SECONDS") << seconds;
    }
}

// Kills the host's own player on the server and waits for its respawn menu.
void Kill(SpineSession& s, TestRuntime& host) {
    NetworkPlayer& own = *SpineSession::LocalPlayer(host);
    own.ReceiveDamage(nullptr, own.health.get() + 1);
    ASSERT_TRUE(s.group.StepUntil([&] { return Shown(Menu(host).respawnMenu); }, 60)) << "no respawn menu";
}

TEST(IngameMenu, FreeRespawnsAreSpentOneByOneThenTheAdvertisementButtonIsOffered) {
    SpineSession s;
    TestRuntime& host = s.Host();
    FreeRespawnesController::AddFreeSpawns(host->prefs(), 2);
    IngameMenu& menu = Menu(host);
    auto& death = *menu.respawnMenu->GetComponent<DeathScreen>();
    for (int left : {2, 1, 0}) {
        SCOPED_TRACE(left);
        Kill(s, host);
        EXPECT_EQ(menu.player.Get(), SpineSession::LocalPlayer(host));
        EXPECT_EQ(death._freeSpawnText->text, "Free respawns left: " + std::to_string(left));
        EXPECT_EQ(Shown(death._freeRespawnButton), left > 0);
        EXPECT_EQ(Shown(death._adsRespawnButton), left == 0);
        EXPECT_TRUE(host->Static<InputState>().cursorVisible);
        if (left > 0)
            death.FreeRespawnPlayer();
        else
            death.RespawnPlayer();  // no advertisement is configured: the respawn comes at once
        ASSERT_TRUE(s.group.StepUntil([&] { return SpineSession::LocalPlayer(host)->isAlive(); }, 60));
        s.group.Step(2);  // the body stands up again
        EXPECT_FALSE(Shown(menu.respawnMenu));
        EXPECT_EQ(FreeRespawnesController::GetFreeSpawns(host->prefs()), std::max(0, left - 1));
    }
}

TEST(IngameMenu, TheRespawnMenuKeepsThePauseKeyAndThePointer) {
    SpineSession s;
    TestRuntime& host = s.Host();
    IngameMenu& menu = Menu(host);
    Kill(s, host);
    PressEscape(s, host);
    EXPECT_FALSE(Shown(menu.pausedMenu)) << "no pause over the respawn buttons";
    // Rolled up and back while dead: the pause comes and goes, the pointer stays the menu's.
    AppLifecycle& app = AppLifecycle::Of(*host);
    for (int turn = 0; turn < 2; ++turn) {
        app.SetWindowState(false, true);
        s.group.Step(2);
        app.SetWindowState(true, false);
        s.group.Step(2);
    }
    EXPECT_FALSE(Shown(menu.pausedMenu));
    EXPECT_TRUE(Shown(menu.respawnMenu));
    EXPECT_TRUE(host->Static<InputState>().cursorVisible) << "the respawn buttons can still be clicked";
}

TEST(IngameMenu, AnAdvertisementClosedBeforeItsRewardBringsTheRespawnMenuBack) {
    SpineSession s;
    TestRuntime& host = s.Host();
    test::ScriptedMobileAdsSdk* sdk = nullptr;
    AdsServices& ads = AdsServices::Of(*host);
    ads.hasNetwork = [] { return true; };
    ads.systemLanguage = [] { return std::string("English"); };
    ads.makeMobileAdsSdk = [&sdk](Runtime& r) {
        auto made = std::make_unique<test::ScriptedMobileAdsSdk>(r);
        made->rewarded.rewardAfter = -1;  // the player closes it first
        made->rewarded.closeAfter = 1;
        sdk = made.get();
        return made;
    };
    AdvertisingViewer& viewer = AdvertisingViewer::Instance(*host);
    // The rewarded ad loads once the provider is asked whether it is ready.
    ASSERT_TRUE(s.group.StepUntil([&] { return !viewer.adsServices().empty(); }, 60));
    viewer.adsServices().front()->IsSupportAndReady(AdsManager::AdTypes::Rewarded);
    ASSERT_TRUE(s.group.StepUntil(
        [&] { return viewer.adsServices().front()->IsSupportAndReady(AdsManager::AdTypes::Rewarded); }, 600));
    Kill(s, host);
    IngameMenu& menu = Menu(host);
    menu.respawnMenu->GetComponent<DeathScreen>()->RespawnPlayer();
    EXPECT_FALSE(Shown(menu.respawnMenu));
    EXPECT_TRUE(menu.waitingForAd());
    ASSERT_TRUE(s.group.StepUntil([&] { return Shown(menu.respawnMenu); }, 600)) << "the player is left without a button";
    EXPECT_FALSE(SpineSession::LocalPlayer(host)->isAlive());
    EXPECT_TRUE(host.log.Contains("The advertisement ended without its reward; the respawn menu is back"));
    EXPECT_TRUE(Shown(menu.respawnMenu->GetComponent<DeathScreen>()->_adsRespawnButton)) << "and its buttons";
}

}  // namespace
}  // namespace qs::game
