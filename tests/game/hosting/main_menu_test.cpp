// The main menu of the window's lobby over the in-memory network: typed addresses, server.config,
// passwords, the start language, the world options, and every way hosting or joining fails
// leaving the player in the lobby with the reason shown.
#include "engine/input/input_state.h"
#include "engine/localization.h"
#include "engine/preferences.h"
#include "engine/ui/slider.h"
#include "game/hosting/simple_password_authenticator.h"
#include "game/startup/scene_keyword.h"
#include "game/world/world_state.h"
#include "net/enet_transport.h"
#include "net/network_client.h"
#include "net/network_protocol.h"
#include "net/network_server.h"
#include "support/lobby_session.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

using test::AddLobby;
using test::Menu;

bool Shown(const Handle<GameObject>& o) { return o && o->activeSelf(); }

TEST(MainMenu, ATypedAddressIsCheckedPartByPartAndOnlyAGoodOneIsDialled) {
    struct Case {
        const char* address;
        const char* message;  // in ErrorInAddress afterwards
        bool dials;
    } cases[] = {
        {"192.168.1", "You need 4 parts for the address", false},
        {"10.0.0.300", "The 300 of the address is not between 0-255", false},
        {"10.x.0.1", "The x of the address is not a number", false},
        {"-1.0.0.1", "The -1 of the address is not between 0-255", false},
        {"1.x.2.300", "The 300 of the address is not between 0-255", false},  // the last error stays
        {"10.0.0.1", "CONNECTING...", true},
        {" 10.0.0.01", "CONNECTING...", true},
    };
    test::SpineSession s;
    test::TestRuntime& t = AddLobby(s, "lobby");
    MainMenu& menu = Menu(t);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        test::Type(menu.serverAddressInput, c.address);
        menu.JoinGame();
        EXPECT_EQ(test::LabelText(menu.ErrorInAddress), c.message);
        EXPECT_EQ(net::NetworkClient::For(*t).active(), c.dials);
        EXPECT_EQ(Shown(menu.CancelConnectButton), c.dials) << "the cancel button comes with a dialled address";
        if (c.dials) {
            EXPECT_EQ(menu.networkManager()->networkAddress, "10.0.0.1") << "the numbers the check read";
            menu.CancelConnection();
            EXPECT_EQ(test::LabelText(menu.ErrorInAddress), "CANCELLING...");
            EXPECT_FALSE(net::NetworkClient::For(*t).active());
        }
    }
    // An empty address joins the manager's own address, unchecked.
    menu.networkManager()->networkAddress = "localhost";
    test::Type(menu.serverAddressInput, "");
    menu.JoinGame();
    EXPECT_TRUE(net::NetworkClient::For(*t).active());
    EXPECT_EQ(menu.networkManager()->networkAddress, "localhost");
}

TEST(MainMenu, ServerModeInTheSettingsFileStartsADedicatedServerWithTheFilesWorldOptions) {
    for (bool obey : {true, false}) {
        SCOPED_TRACE(obey ? "a lobby that obeys the file" : "a program that decided itself");
        test::SpineSession s;
        test::TestRuntime& t =
            AddLobby(s, "lobby", {.serverConfig = "serverMode=0\nISLANDSIZE = 2\ncannibalsAmount=0\nbirdsAmount=big\n",
                                  .obeyServerMode = obey});
        EXPECT_EQ(t.log.Count(LogLevel::Info, "Loading server settings from /test/server.config"), 1);
        EXPECT_EQ(t.log.CountContaining(LogLevel::Warning, "/test/server.config:4: skipped"), 1);
        EXPECT_EQ(net::NetworkServer::For(*t).active(), obey);
        if (!obey) {
            EXPECT_EQ(Menu(t).optionIslandSize->value(), 2) << "the file's value goes through the slider";
            EXPECT_FALSE(t->prefs().HasKey("IslandSize")) << "and is saved only when a game starts";
            continue;
        }
        EXPECT_TRUE(WorldState::IsDedicatedServer(*t));
        EXPECT_FALSE(net::NetworkClient::For(*t).active()) << "no local player";
        EXPECT_EQ(t->prefs().GetFloat("IslandSize"), 2) << "saved before the server starts";
        EXPECT_EQ(t->prefs().GetFloat("Cannibal"), 0);
        EXPECT_EQ(t->prefs().GetFloat("Bird", 1), 1) << "the skipped line changed nothing";
        EXPECT_TRUE(t.StepUntil([&] { return t->scenes().ActiveName() == SceneKeyword::GAME; }, 30));
    }
}

TEST(MainMenu, TheLastVisiblePasswordFieldIsTheOneHandedOver) {
    struct Case {
        const char* name;
        bool serverPanel, clientPanel, connectPanel;
        const char* expected;
    } cases[] = {
        {"only the server panel", true, false, false, "server secret"},
        {"the server panel and the join panel's list", true, true, false, "list secret"},
        {"the connect panel over everything", true, true, true, "typed secret"},
        {"no panel: the configured one stays", false, false, false, "configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SpineSession s;
        test::TestRuntime& t = AddLobby(s, "lobby");
        MainMenu& menu = Menu(t);
        auto* auth = menu.networkManager()->GetComponent<SimplePasswordAuthenticator>();
        auth->password = "configured";
        test::Type(menu.serverPasswordInput, "server secret");
        test::Type(menu.clientPasswordInput, "list secret");
        test::Type(menu.clientPasswordInput2, "typed secret");
        menu.serverPasswordPanel->SetActive(c.serverPanel);
        menu.clientPasswordPanel->SetActive(c.clientPanel);
        menu.ConnectToServerlPanel->SetActive(c.connectPanel);
        menu.HostGame();  // no advertisement is configured: the game goes on at once
        EXPECT_EQ(auth->password, c.expected);
        EXPECT_TRUE(net::NetworkServer::For(*t).active());
        EXPECT_TRUE(Shown(menu.loadedMenu));
    }
}

TEST(MainMenu, TheStartLanguageIsTheSystemsWithBelarusianReadAsRussian) {
    struct Case {
        const char* stored;  // "" : nothing stored
        const char* system;
        const char* expected;
    } cases[] = {
        {"", "Belarusian", "Russian"},
        {"", "Russian", "Russian"},
        {"", "German", "English"},
        {"", "Unknown", "English"},
        {"English", "Russian", "English"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.system);
        test::TestRuntime t;
        if (*c.stored) t->prefs().SetString(Localization::LANGUAGE_KEY, c.stored);
        MainMenu::ChooseStartLanguage(*t, c.system);
        EXPECT_EQ(Localization::Of(*t).currentLanguage(), c.expected);
        EXPECT_EQ(t->prefs().GetString(Localization::LANGUAGE_KEY), c.expected);
    }
}

TEST(MainMenu, TheWorldOptionsAreSavedBeforeAGameStarts) {
    test::SpineSession s;
    test::TestRuntime& t = AddLobby(s, "lobby", {.beforeLobby = [](Runtime& r) { r.prefs().SetFloat("Bird", 0); }});
    MainMenu& menu = Menu(t);
    EXPECT_EQ(menu.optionBirdsAmount->value(), 0) << "the stored options are the sliders' at start";
    EXPECT_EQ(menu.optionWildLifeAmount->value(), 1) << "default";
    menu.optionCannibalsAmount->SetValue(2);
    menu.optionIslandSize->SetValue(0);
    EXPECT_FALSE(t->prefs().HasKey("Cannibal")) << "moving a slider saves nothing yet";
    menu.HostGame();
    EXPECT_EQ(t->prefs().GetFloat("Cannibal"), 2);
    EXPECT_EQ(t->prefs().GetFloat("IslandSize"), 0);
    EXPECT_EQ(t->prefs().GetFloat("WildAnimal"), 1);
}

TEST(MainMenu, HostingOnABusyPortTellsWhyAndStaysInTheLobby) {
    test::SpineSession s;
    test::TestRuntime& t = AddLobby(s, "lobby");
    MainMenu& menu = Menu(t);
    net::EnetSettings enet;
    enet.bindAddress = "127.0.0.1";
    auto provider = std::make_shared<net::EnetTransportProvider>(enet);
    auto taken = provider->MakeServer();
    std::string error;
    ASSERT_TRUE(taken->Start(0, error)) << error;
    menu.networkManager()->transport = provider;
    menu.networkManager()->networkPort = taken->port();
    menu.HostGame();
    t.Step(3);
    EXPECT_EQ(t->scenes().ActiveName(), SceneKeyword::LOBBY);
    EXPECT_FALSE(Shown(menu.loadedMenu));
    EXPECT_TRUE(Shown(menu.noticePanel));
    EXPECT_EQ(test::LabelText(menu.noticeLabel),
              "The game could not be hosted: cannot listen on 127.0.0.1 UDP port " + std::to_string(taken->port()) +
                  " (not an address of this machine, or the port is in use)");
}

// A message only the other build's server knows, which makes its protocol another.
struct UnknownHereMessage {
    static constexpr net::MessageId ID = net::MessageIdOf("UnknownHereMessage");
    static constexpr const char* NAME = "UnknownHereMessage";
    template <class S>
    void Fields(S&) {}
};

TEST(MainMenu, AJoinTheServerTurnsAwayLeavesThePlayerInTheLobbyWithTheReason) {
    struct Case {
        const char* name;
        std::function<void(test::SpineSession&, test::TestRuntime& host)> serve;
        std::function<void(Runtime&)> build;  // the host's build, when it is not this one
        const char* password;  // the joining player types
        const char* notice;
        const char* status;  // ErrorInAddress afterwards
    } cases[] = {
        {"a full server",
         [](test::SpineSession&, test::TestRuntime& host) { net::NetworkServer::For(*host).connectionLimits.maxPlayers = 0; },
         nullptr, "", "The server is full. Try again later.", "CONNECTING..."},
        {"a wrong password",
         [](test::SpineSession& s, test::TestRuntime& host) {
             s.Manager(host).GetComponent<SimplePasswordAuthenticator>()->password = "right";
         },
         nullptr, "wrong", "WRONG PASSWORD!", "WRONG PASSWORD!"},
        {"a server of another build", [](test::SpineSession&, test::TestRuntime&) {},
         [](Runtime& r) { net::NetworkProtocol::Of(r).AddMessage<UnknownHereMessage>(); }, "",
         "The server runs another version of the game.", "CONNECTING..."},
        {"nobody there", nullptr, nullptr, "", "No server answered at 10.0.0.1:", "CONNECTING...TIMED OUT..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SpineSession s;
        test::TestRuntime& host = s.Host(c.build);
        if (c.serve) c.serve(s, host);
        test::TestRuntime& t = AddLobby(s, "lobby");
        MainMenu& menu = Menu(t);
        menu.ToggleServerGamePanel();
        menu.ToggleConnectToServerPanel();
        test::Type(menu.clientPasswordInput2, c.password);
        menu.networkManager()->networkPort = c.serve ? net::NetworkServer::For(*host).port() : 1;
        test::Type(menu.serverAddressInput, "10.0.0.1");
        menu.JoinGame();
        ASSERT_TRUE(s.group.StepUntil([&] { return !net::NetworkClient::For(*t).active(); }, 300));
        t.Step(2);
        EXPECT_EQ(t->scenes().ActiveName(), SceneKeyword::LOBBY);
        EXPECT_TRUE(Shown(menu.noticePanel));
        EXPECT_EQ(test::LabelText(menu.noticeLabel).rfind(c.notice, 0), 0u) << test::LabelText(menu.noticeLabel);
        EXPECT_EQ(test::LabelText(menu.ErrorInAddress), c.status);
        EXPECT_FALSE(Shown(menu.CancelConnectButton));
    }
}

TEST(MainMenu, EscapeGoesBackAPanelAndFromTheMainPanelAsksToQuit) {
    test::SpineSession s;
    test::TestRuntime& t = AddLobby(s, "lobby");
    MainMenu& menu = Menu(t);
    auto escape = [&] {
        t->Static<InputState>().SetKey(Key::Escape, true);
        t.Step();
        t->Static<InputState>().BeginFrame();
        t->Static<InputState>().SetKey(Key::Escape, false);
    };
    menu.ToggleOptionsPanel();
    escape();
    EXPECT_FALSE(Shown(menu.OptionsPanel));
    EXPECT_TRUE(Shown(menu.MainPanel));
    EXPECT_FALSE(Shown(menu.completionWarning));
    escape();
    EXPECT_TRUE(Shown(menu.completionWarning));
    escape();
    EXPECT_FALSE(Shown(menu.completionWarning)) << "a second press takes the question back";
}

}  // namespace
}  // namespace qs::game
