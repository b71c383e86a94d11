#include "game/scenes/lobby_panels.h"

#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/frontend/backdrop_camera.h"
#include "game/frontend/character_select.h"
#include "game/frontend/languages_settings.h"
#include "game/frontend/rate_us_panel.h"
#include "game/frontend/version_game.h"
#include "game/hosting/main_menu.h"
#include "game/hosting/server_connect_button.h"
#include "game/hosting/server_discovery_menu.h"
#include "game/scenes/game_content.h"
#include "game/scenes/lobby_scene.h"
#include "game/scenes/menu_widgets.h"
#include "game/startup/world_options.h"

namespace qs::game {
namespace {

using menu::Place;
namespace style = menu::style;

constexpr float COLUMN_X = 60, COLUMN_Y = 176, COLUMN_WIDTH = 320;
constexpr float SIDE_X = 400;

Place Column(int rows) {
    return Place::TopLeft({COLUMN_X, COLUMN_Y}, {COLUMN_WIDTH, 70 + rows * (style::BUTTON_HEIGHT + style::GAP) + 10});
}

ui::Text& Title(Scene& scene, Transform& panel, const std::string& key) {
    return menu::Label(scene, "Title", panel, {{0, 1}, {1, 1}, {20, -58}, {-20, -12}}, key, 28, ui::TextAnchor::MiddleLeft,
                       style::GOLD);
}

// Whatever the menu does, by name, found again when a button is pressed: the menu may have been
// rebuilt meanwhile (the scene was loaded again), the button never holds a stale pointer.
template <class C, class F>
std::function<void()> On(const Handle<C>& target, F&& call) {
    return [target, call] {
        if (C* c = target.Get()) call(*c);
    };
}

void RegisterTemplates(Runtime& r) {
    if (!r.templates().Has(SERVER_LIST_ENTRY))
        r.templates().Register(SERVER_LIST_ENTRY, [](GameObject& o) {
            Scene& scene = o.scene();
            o.AddComponent<ui::RectTransform>();
            auto& entry = o.AddComponent<ServerConnectButton>();
            Handle<ServerConnectButton> self(&entry);
            ui::Button& button = menu::Button(scene, "Button", o.transform(), Place::Fill(), "", [self] {
                ServerConnectButton* e = self.Get();
                if (!e) return;
                auto* lobby = e->runtime().scenes().FindObjectOfType<MainMenu>();
                ServerDiscoveryMenu* list = lobby ? lobby->customDiscoveryMenu() : nullptr;
                if (!lobby || !list) return;
                auto it = list->discoveredServers.find(e->serverID);
                if (it == list->discoveredServers.end()) return;
                lobby->SetServerID(e->serverID);
                e->OnClick();
                lobby->JoinGameFromServerButton(it->second);
            });
            (void)button;
        });
    if (!r.templates().Has(LANGUAGE_FLAG))
        r.templates().Register(LANGUAGE_FLAG, [](GameObject& o) {
            o.AddComponent<ui::RectTransform>();
            auto& face = menu::Fill(o, style::BUTTON, true);
            menu::Rim(o.scene(), o, style::RIM, 2);
            auto& button = o.AddComponent<ui::Button>();
            button.targetGraphic = &face;
            button.colors.disabledColor = {1.4f, 1.2f, 0.7f, 1};  // the current language: shown pressed, gold
            auto& flag = o.AddComponent<Flag>();
            flag._languageText = &menu::Label(o.scene(), "Caption", o.transform(), Place::Fill(), "", 20,
                                              ui::TextAnchor::MiddleCenter, style::CAPTION, false);
        });
}

// The column's buttons, top to bottom, under a title.
void ColumnButtons(Scene& scene, GameObject& panel, const Handle<MainMenu>& m,
                   std::initializer_list<std::pair<const char*, std::function<void(MainMenu&)>>> buttons,
                   const char* namePrefix) {
    int row = 0;
    auto hover = On(m, [](MainMenu& menu) { menu.OnHover(); });
    for (const auto& [key, action] : buttons) {
        menu::Button(scene, std::string(namePrefix) + std::to_string(row), panel.transform(), menu::ColumnRow(row),
                     key, On(m, action), hover);
        ++row;
    }
}

}  // namespace

void BuildLobbyCanvas(Scene& scene, const LobbySceneSettings& settings, const LobbyRefs& refs) {
    Runtime& r = scene.runtime();
    RegisterTemplates(r);
    GameObject& root = menu::Canvas(scene, "LobbyCanvas", 10);
    Transform& canvas = root.transform();

    GameObject& menuObject = scene.CreateObject("MainMenu");
    menuObject.BeginBuild();
    auto& mainMenu = menuObject.AddComponent<MainMenu>();
    menuObject.AddComponent<AudioSource>();
    Handle<MainMenu> m(&mainMenu);
    mainMenu.NetManagerPrefab = GameTemplates::NETWORK_MANAGER;
    mainMenu.serverEntryTemplate = SERVER_LIST_ENTRY;
    mainMenu.obeyServerMode = settings.obeyServerMode;
    mainMenu.configureManager = settings.configureManager;
    mainMenu.ButtonClick = MakeClip("click");
    mainMenu.ButtonHighlight = MakeClip("hover");

    // The game's name, as a title over the island.
    menu::Label(scene, "TitleShadow", canvas, Place::TopLeft({64, 44}, {760, 84}), "QUARRYSTEAD", 72,
                ui::TextAnchor::MiddleLeft, {0, 0, 0, 0.6f}, false);
    menu::Label(scene, "Title", canvas, Place::TopLeft({60, 40}, {760, 84}), "QUARRYSTEAD", 72,
                ui::TextAnchor::MiddleLeft, style::GOLD, false);
    menu::Label(scene, "Tagline", canvas, Place::TopLeft({64, 124}, {760, 32}), "lobby_tagline", 22,
                ui::TextAnchor::MiddleLeft, style::CAPTION);

    // The main column and the panels that take its place.
    GameObject& mainPanel = menu::Panel(scene, "MainPanel", canvas, Column(6));
    Title(scene, mainPanel.transform(), "menu_title_main");
    ColumnButtons(scene, mainPanel, m,
                  {{"menu_host_game", [](MainMenu& x) { x.ToggleLocalGamePanel(); }},
                   {"menu_join_game", [](MainMenu& x) { x.ToggleServerGamePanel(); }},
                   {"menu_character", [](MainMenu& x) { x.ShowCharacterPanel(true); }},
                   {"menu_options", [](MainMenu& x) { x.ToggleOptionsPanel(); }},
                   {"menu_about", [](MainMenu& x) { x.ToggleAboutPanel(); }},
                   {"menu_quit", [](MainMenu& x) { x.AskToQuit(); }}},
                  "MainButton");
    mainMenu.MainPanel = &mainPanel;

    GameObject& local = menu::Panel(scene, "LocalGamePanel", canvas, Column(3));
    Title(scene, local.transform(), "menu_host_game");
    ColumnButtons(scene, local, m,
                  {{"menu_new_game", [](MainMenu& x) { x.HostGame(); }},
                   {"menu_continue_game", [](MainMenu& x) { x.LoadingWorld(); }},
                   {"menu_back", [](MainMenu& x) { x.BackToMainPanel(); }}},
                  "LocalButton");
    mainMenu.LocalGamePanel = &local;

    GameObject& network = menu::Panel(scene, "ServerGamePanel", canvas, Column(5));
    Title(scene, network.transform(), "menu_join_game");
    ColumnButtons(scene, network, m,
                  {{"menu_find_game", [](MainMenu& x) { x.FindGame(); }},
                   {"menu_connect_address", [](MainMenu& x) { x.ToggleConnectToServerPanel(); }},
                   {"menu_start_server", [](MainMenu& x) { x.StartServer(); }},
                   {"menu_client_password", [](MainMenu& x) { x.ShowClientPasswordPanel(); }},
                   {"menu_back", [](MainMenu& x) { x.BackToMainPanel(); }}},
                  "NetworkButton");
    mainMenu.ServerGamePanel = &network;

    // The password of a game this player hosts or serves; the field's panel is its row's parent.
    GameObject& serverPassword = menu::Panel(scene, "ServerPasswordPanel", canvas, Place::TopLeft({SIDE_X, COLUMN_Y}, {400, 132}));
    Title(scene, serverPassword.transform(), "menu_password_server");
    GameObject& serverRow = menu::Box(scene, "Row", serverPassword.transform(), {{0, 0}, {1, 0}, {20, 16}, {-20, 62}});
    mainMenu.serverPasswordInput = &menu::Field(scene, "ServerPasswordInput", serverRow.transform(), Place::Fill(),
                                                "menu_password_hint", true);
    mainMenu.serverPasswordPanel = &serverPassword;

    // Servers found on the local network.
    GameObject& list = menu::Panel(scene, "LocalServerListPanel", canvas, Place::TopLeft({SIDE_X, COLUMN_Y}, {420, 440}));
    Title(scene, list.transform(), "menu_servers_found");
    GameObject& entries = menu::Box(scene, "ServerList", list.transform(), {{0, 0}, {1, 1}, {20, 60}, {-20, -64}});
    auto& grid = entries.AddComponent<ui::GridLayoutGroup>();
    grid.cellSize = {380, 44};
    grid.spacing = {0, 8};
    grid.constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    grid.constraintCount = 1;
    menu::Label(scene, "Searching", list.transform(), {{0, 0}, {1, 0}, {20, 14}, {-20, 50}}, "menu_searching", 18,
                ui::TextAnchor::MiddleLeft, style::SOFT);
    mainMenu.LocalServerListPanel = &list;
    mainMenu.LocalServerListRoot = &entries;

    // The password a player joining a found game presents.
    GameObject& clientPassword = menu::Panel(scene, "ClientPasswordPanel", canvas, Place::TopLeft({SIDE_X, 628}, {420, 84}));
    GameObject& clientRow = menu::Box(scene, "Row", clientPassword.transform(), {{0, 0}, {1, 1}, {20, 14}, {-20, -14}});
    mainMenu.clientPasswordInput = &menu::Field(scene, "ClientPasswordInput", clientRow.transform(), Place::Fill(),
                                                "menu_client_password_hint", true);
    mainMenu.clientPasswordPanel = &clientPassword;

    // Joining by a typed address, with its own password field.
    GameObject& connect = menu::Panel(scene, "ConnectToServerPanel", canvas, Place::TopLeft({840, COLUMN_Y}, {400, 372}));
    Title(scene, connect.transform(), "menu_connect_title");
    menu::Label(scene, "AddressLabel", connect.transform(), Place::TopLeft({20, 64}, {360, 28}), "menu_server_address", 18,
                ui::TextAnchor::MiddleLeft, style::SOFT);
    GameObject& addressRow = menu::Box(scene, "AddressRow", connect.transform(), Place::TopLeft({20, 94}, {360, 46}));
    mainMenu.serverAddressInput = &menu::Field(scene, "ServerAddressInput", addressRow.transform(), Place::Fill(),
                                               "menu_address_hint", false, 64);
    menu::Label(scene, "PasswordLabel", connect.transform(), Place::TopLeft({20, 146}, {360, 28}), "menu_password", 18,
                ui::TextAnchor::MiddleLeft, style::SOFT);
    GameObject& passwordRow = menu::Box(scene, "PasswordRow", connect.transform(), Place::TopLeft({20, 176}, {360, 46}));
    mainMenu.clientPasswordInput2 = &menu::Field(scene, "ConnectPasswordInput", passwordRow.transform(), Place::Fill(),
                                                 "menu_client_password_hint", true);
    auto hover = On(m, [](MainMenu& x) { x.OnHover(); });
    menu::Button(scene, "ConnectButton", connect.transform(), Place::TopLeft({20, 236}, {172, 48}), "menu_connect",
                 On(m, [](MainMenu& x) { x.ConnectIP(); }), hover);
    ui::Button& cancel = menu::Button(scene, "CancelConnectButton", connect.transform(), Place::TopLeft({208, 236}, {172, 48}),
                                      "menu_cancel", On(m, [](MainMenu& x) { x.CancelConnection(); }), hover);
    mainMenu.CancelConnectButton = &cancel.gameObject();
    // "ServerError": the password check writes its answer here too.
    mainMenu.ErrorInAddress = &menu::Label(scene, "ServerError", connect.transform(), Place::TopLeft({20, 294}, {360, 60}),
                                           "", 18, ui::TextAnchor::UpperLeft, style::GOLD, false);
    mainMenu.ConnectToServerlPanel = &connect;

    // Options: the world options and the language.
    GameObject& options = menu::Panel(scene, "OptionsPanel", canvas, Place::TopLeft({SIDE_X, COLUMN_Y}, {600, 480}));
    Title(scene, options.transform(), "menu_options");
    const std::pair<Handle<ui::Slider>*, WorldOptionIndex> sliders[] = {
        {&mainMenu.optionCannibalsAmount, WorldOptionIndex::Cannibals},
        {&mainMenu.optionBirdsAmount, WorldOptionIndex::Birds},
        {&mainMenu.optionWildLifeAmount, WorldOptionIndex::Wildlife},
        {&mainMenu.optionIslandSize, WorldOptionIndex::IslandSize},
    };
    const char* captions[] = {"option_cannibals", "option_birds", "option_wildlife", "option_island_size"};
    for (int i = 0; i < 4; ++i) {
        const WorldOption& o = WorldOptionOf(sliders[i].second);
        const bool size = sliders[i].second == WorldOptionIndex::IslandSize;
        *sliders[i].first = &menu::Slider(scene, captions[i], options.transform(),
                                          Place::TopLeft({24, 70 + static_cast<float>(i) * 54.0f}, {552, 44}), captions[i],
                                          o.minValue, o.maxValue, size ? "option_size_" : "option_level_");
    }
    menu::Label(scene, "LanguageLabel", options.transform(), Place::TopLeft({24, 296}, {552, 30}), "menu_language", 20,
                ui::TextAnchor::MiddleLeft, style::SOFT);
    GameObject& flags = menu::Box(scene, "Flags", options.transform(), Place::TopLeft({24, 330}, {552, 52}));
    auto& flagGrid = flags.AddComponent<ui::GridLayoutGroup>();
    flagGrid.cellSize = {170, 46};
    flagGrid.spacing = {12, 0};
    GameObject& languagesObject = menu::Box(scene, "Languages", options.transform(), Place::Fill());
    auto& languages = languagesObject.AddComponent<LanguagesSettings>();
    languages._flagTemplate = LANGUAGE_FLAG;
    languages._grid = &flags;
    languages._localizationElements = {{"en", "English", "English"}, {"ru", "Russian", "Русский"}};
    menu::Button(scene, "CloseOptions", options.transform(), {{1, 0}, {1, 0}, {-196, 20}, {-24, 68}}, "menu_close",
                 On(m, [](MainMenu& x) { x.ToggleOptionsPanel(); }), hover);
    mainMenu.OptionsPanel = &options;

    // About: what the game is, and its version.
    GameObject& about = menu::Panel(scene, "AboutPanel", canvas, Place::TopLeft({SIDE_X, COLUMN_Y}, {600, 380}));
    Title(scene, about.transform(), "menu_about");
    menu::Label(scene, "AboutText", about.transform(), {{0, 0}, {1, 1}, {24, 130}, {-24, -70}}, "about_text", 20,
                ui::TextAnchor::UpperLeft, style::CAPTION)
        .lineSpacing = 1.15f;
    auto& aboutVersion = menu::Label(scene, "AboutVersion", about.transform(), {{0, 0}, {1, 0}, {24, 80}, {-24, 112}}, "", 18,
                                     ui::TextAnchor::MiddleLeft, style::SOFT, false);
    about.AddComponent<VersionGame>().GameVersion = &aboutVersion;
    menu::Button(scene, "CloseAbout", about.transform(), {{1, 0}, {1, 0}, {-196, 20}, {-24, 68}}, "menu_close",
                 On(m, [](MainMenu& x) { x.ToggleAboutPanel(); }), hover);
    mainMenu.AboutPanel = &about;

    // The character carousel's controls, under the models.
    GameObject& characters = menu::Panel(scene, "CharacterPanel", canvas, {{0.5f, 0}, {0.5f, 0}, {-330, 24}, {330, 158}});
    characters.BeginBuild();
    auto& select = characters.AddComponent<CharacterSelect>();
    select.charactersRoot = refs.turntable;
    select.mainMenu = &mainPanel;
    select.buttonClick = mainMenu.ButtonClick;
    select.buttonHighlight = mainMenu.ButtonHighlight;
    for (const std::string& name : CharacterNames(r)) select.captionKeys.push_back("character_" + name);
    select.caption = &menu::Label(scene, "CharacterName", characters.transform(), {{0, 1}, {1, 1}, {20, -56}, {-20, -10}}, "",
                                  30, ui::TextAnchor::MiddleCenter, style::GOLD, false);
    characters.AddComponent<AudioSource>();
    Handle<CharacterSelect> carousel(&select);
    auto carouselHover = On(carousel, [](CharacterSelect& c) { c.OnHover(); });
    menu::Button(scene, "PreviousCharacter", characters.transform(), {{0, 0}, {0, 0}, {20, 18}, {110, 70}}, "menu_previous",
                 On(carousel, [](CharacterSelect& c) { c.PreviousCharacter(); }), carouselHover);
    menu::Button(scene, "SelectCharacter", characters.transform(), {{0.5f, 0}, {0.5f, 0}, {-120, 18}, {120, 70}}, "menu_select",
                 [m, carousel] {
                     if (CharacterSelect* c = carousel.Get()) c->SelectCharacter();
                     if (MainMenu* x = m.Get()) x->ShowCharacterPanel(false);
                 },
                 carouselHover);
    menu::Button(scene, "NextCharacter", characters.transform(), {{1, 0}, {1, 0}, {-110, 18}, {-20, 70}}, "menu_next",
                 On(carousel, [](CharacterSelect& c) { c.NextCharacter(); }), carouselHover);
    characters.EndBuild();
    mainMenu.characterPanel = &characters;
    mainMenu.backdropCamera = refs.camera;
    mainMenu.carouselStage = refs.stage;
    mainMenu.carouselRadius = refs.carouselRadius;

    // The rating prompt, the quit question and the loading overlay, above the panels.
    GameObject& rate = menu::Panel(scene, "RateUsPanel", canvas, Place::Centre({760, 230}));
    auto& prompt = rate.AddComponent<RateUsPanel>();
    auto& description = menu::Label(scene, "Description", rate.transform(), {{0, 0}, {1, 1}, {28, 90}, {-28, -24}}, "", 24,
                                    ui::TextAnchor::MiddleCenter, style::CAPTION, false);
    description.bestFit = true;
    description.maxFontSize = 26;
    prompt._description = &description;
    Handle<RateUsPanel> rating(&prompt);
    menu::Button(scene, "RateNow", rate.transform(), {{0.5f, 0}, {0.5f, 0}, {-250, 24}, {-20, 74}}, "rate_now",
                 On(rating, [](RateUsPanel& p) { p.RateApp(); }), hover);
    menu::Button(scene, "RateLater", rate.transform(), {{0.5f, 0}, {0.5f, 0}, {20, 24}, {250, 74}}, "rate_later",
                 On(rating, [](RateUsPanel& p) { p.Later(); }), hover);
    rate.SetActive(false);
    mainMenu.rateUsPanel = &prompt;

    GameObject& quit = menu::Panel(scene, "QuitPanel", canvas, Place::Centre({520, 200}));
    menu::Label(scene, "Question", quit.transform(), {{0, 0}, {1, 1}, {24, 90}, {-24, -20}}, "menu_quit_confirm", 26);
    menu::Button(scene, "QuitYes", quit.transform(), {{0.5f, 0}, {0.5f, 0}, {-220, 24}, {-20, 74}}, "menu_yes",
                 On(m, [](MainMenu& x) { x.Quit(); }), hover);
    menu::Button(scene, "QuitNo", quit.transform(), {{0.5f, 0}, {0.5f, 0}, {20, 24}, {220, 74}}, "menu_no",
                 On(m, [](MainMenu& x) { x.CancelQuit(); }), hover);
    quit.SetActive(false);
    mainMenu.completionWarning = &quit;

    // Why the last game ended, along the top until dismissed.
    GameObject& notice = menu::Panel(scene, "NoticePanel", canvas, {{1, 1}, {1, 1}, {-700, -84}, {-20, -14}});
    auto& noticeText = menu::Label(scene, "Notice", notice.transform(), {{0, 0}, {1, 1}, {20, 6}, {-130, -6}}, "", 22,
                                   ui::TextAnchor::MiddleLeft, style::GOLD, false);
    noticeText.bestFit = true;
    noticeText.maxFontSize = 22;
    menu::Button(scene, "NoticeOk", notice.transform(), {{1, 0}, {1, 1}, {-116, 12}, {-14, -12}}, "menu_ok",
                 On(m, [](MainMenu& x) { x.ShowNotice(""); }), hover);
    notice.SetActive(false);
    mainMenu.noticeLabel = &noticeText;
    mainMenu.noticePanel = &notice;

    GameObject& loading = menu::Box(scene, "LoadingOverlay", canvas, Place::Fill());
    menu::Fill(loading, {0.02f, 0.03f, 0.06f, 0.78f}, true);
    menu::Label(scene, "LoadingText", loading.transform(), Place::Centre({900, 80}), "loading_header", 40,
                ui::TextAnchor::MiddleCenter, style::GOLD);
    loading.SetActive(false);
    mainMenu.loadedMenu = &loading;

    auto& version = menu::Label(scene, "Version", canvas, {{1, 0}, {1, 0}, {-340, 10}, {-18, 40}}, "", 18,
                                ui::TextAnchor::MiddleRight, style::CAPTION, false);
    version.gameObject().AddComponent<VersionGame>().GameVersion = &version;

    // The password the program was given stands in every password field, so whichever is
    // visible hands it over.
    if (!settings.password.empty())
        for (auto* field : {&mainMenu.serverPasswordInput, &mainMenu.clientPasswordInput, &mainMenu.clientPasswordInput2})
            if (ui::InputField* f = field->Get()) f->SetTextWithoutNotify(settings.password);

    menuObject.EndBuild();
}

}  // namespace qs::game
