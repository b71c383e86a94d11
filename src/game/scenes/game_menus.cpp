#include "game/scenes/game_menus.h"

#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/hosting/death_screen.h"
#include "game/hosting/ingame_menu.h"
#include "game/scenes/menu_widgets.h"

namespace qs::game {
namespace {

using menu::Place;
namespace style = menu::style;

template <class C, class F>
std::function<void()> On(const Handle<C>& target, F&& call) {
    return [target, call] {
        if (C* c = target.Get()) call(*c);
    };
}

ui::Text& Title(Scene& scene, Transform& panel, const char* key, ui::Color color = style::GOLD) {
    return menu::Label(scene, "Title", panel, {{0, 1}, {1, 1}, {20, -64}, {-20, -14}}, key, 32,
                       ui::TextAnchor::MiddleCenter, color);
}

}  // namespace

GameObject& BuildGameMenus(Scene& scene) {
    GameObject& root = menu::Canvas(scene, GameMenus::CANVAS, GameMenus::SORTING_ORDER);
    Transform& canvas = root.transform();
    GameObject& menuObject = scene.CreateObject("IngameMenu");
    menuObject.BeginBuild();
    auto& ingame = menuObject.AddComponent<IngameMenu>();
    menuObject.AddComponent<AudioSource>();
    ingame.buttonClick = MakeClip("click");
    ingame.buttonHighlight = MakeClip("hover");
    Handle<IngameMenu> m(&ingame);
    auto hover = On(m, [](IngameMenu& x) { x.OnHover(); });

    GameObject& paused = menu::Panel(scene, "PausedMenu", canvas, Place::Centre({440, 420}));
    Title(scene, paused.transform(), "pause_title");
    menu::Button(scene, "Resume", paused.transform(), menu::ColumnRow(0, 80), "pause_resume",
                 On(m, [](IngameMenu& x) { x.ContinueGame(); }), hover);
    menu::Button(scene, "SaveGame", paused.transform(), menu::ColumnRow(1, 80), "pause_save_game",
                 On(m, [](IngameMenu& x) { x.SaveGame(); }), hover);
    ui::Button& music = menu::Button(scene, "Music", paused.transform(), menu::ColumnRow(2, 80), "",
                                     On(m, [](IngameMenu& x) { x.ToggleMusic(); }), hover);
    ingame.toggleButtonLabelOn =
        &menu::Label(scene, "MusicOn", music.transform(), Place::Fill(), "pause_music_on", 22).gameObject();
    ingame.toggleButtonLabelOff =
        &menu::Label(scene, "MusicOff", music.transform(), Place::Fill(), "pause_music_off", 22).gameObject();
    menu::Button(scene, "BackToLobby", paused.transform(), menu::ColumnRow(3, 80), "pause_back_to_lobby",
                 On(m, [](IngameMenu& x) { x.ReturnToLobby(); }), hover);
    menu::Button(scene, "Quit", paused.transform(), menu::ColumnRow(4, 80), "menu_quit",
                 On(m, [](IngameMenu& x) { x.Quit(); }), hover);
    paused.SetActive(false);
    ingame.pausedMenu = &paused;

    // The respawn menu: its DeathScreen shows the button the free respawns allow each time.
    GameObject& respawn = menu::Panel(scene, "RespawnMenu", canvas, Place::Centre({520, 330}));
    respawn.SetActive(false);
    respawn.BeginBuild();
    auto& death = respawn.AddComponent<DeathScreen>();
    death._ingameMenu = &ingame;
    Handle<DeathScreen> d(&death);
    Title(scene, respawn.transform(), "respawn_title", {1, 0.45f, 0.35f, 1});
    death._freeSpawnText = &menu::Label(scene, "FreeRespawns", respawn.transform(), {{0, 1}, {1, 1}, {20, -104}, {-20, -70}},
                                        "", 22, ui::TextAnchor::MiddleCenter, style::CAPTION, false);
    ingame.countdownDisplay = &menu::Label(scene, "Countdown", respawn.transform(), {{0, 1}, {1, 1}, {20, -136}, {-20, -106}},
                                           "", 20, ui::TextAnchor::MiddleCenter, style::SOFT, false);
    death._freeRespawnButton = &menu::Button(scene, "FreeRespawn", respawn.transform(), menu::ColumnRow(0, 150),
                                             "respawn_free", On(d, [](DeathScreen& x) { x.FreeRespawnPlayer(); }), hover)
                                    .gameObject();
    death._adsRespawnButton = &menu::Button(scene, "AdRespawn", respawn.transform(), menu::ColumnRow(0, 150),
                                            "respawn_watch_ad", On(d, [](DeathScreen& x) { x.RespawnPlayer(); }), hover)
                                   .gameObject();
    menu::Button(scene, "BackToLobby", respawn.transform(), menu::ColumnRow(1, 150), "pause_back_to_lobby",
                 On(m, [](IngameMenu& x) { x.ReturnToLobbyAfterDeath(); }), hover);
    respawn.EndBuild();
    ingame.respawnMenu = &respawn;

    GameObject& over = menu::Panel(scene, "GameOverMenu", canvas, Place::Centre({460, 220}));
    Title(scene, over.transform(), "game_over", {1, 0.45f, 0.35f, 1});
    menu::Button(scene, "BackToLobby", over.transform(), menu::ColumnRow(0, 100), "pause_back_to_lobby",
                 On(m, [](IngameMenu& x) { x.ReturnToLobby(); }), hover);
    over.SetActive(false);
    ingame.gameOverMenu = &over;

    menuObject.EndBuild();
    return root;
}

}  // namespace qs::game
