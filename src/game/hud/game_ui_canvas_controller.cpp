#include "game/hud/game_ui_canvas_controller.h"

#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "game/hud/console_commands.h"
#include "game/player/load_save_param_game.h"
#include "game/player/selected_item_ui.h"
#include "game/world/network_day_cycle.h"
#include "net/network_server.h"
#include "voxel/input_controller.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <algorithm>
#include <cmath>

namespace qs::game {

using voxel::InputButtonNames;

GameUICanvasController::GameUICanvasController()
    : _localizedText{{voxel::TextType::Initializing, "initializing"},
                     {voxel::TextType::LoadWorld, "loading_header"},
                     {voxel::TextType::StartGameHint, "hint_start_game"},
                     {voxel::TextType::PlayerJoined, "has_joined"},
                     {voxel::TextType::PlayerLeft, "left_the_game"}} {
    // The island's clock is the server's: only the process that serves the world sets it, for
    // every client at once.
    setTimeOfDay = [this](float hours) {
        auto* clock = runtime().scenes().FindObjectOfType<NetworkDayCycle>();
        return clock && net::NetworkServer::For(runtime()).active() && clock->SetTimeOfDay(hours);
    };
}

// --- lifecycle

void GameUICanvasController::Awake() {
    // The world hands its messages to this HUD, and calls InitUI once it has started.
    if (voxel::VoxelWorld* w = World()) {
        _registeredWith = w;
        w->SetUI(this);
    }
}

void GameUICanvasController::InitUI() {
    firstTimeConsole = true;
    lastCommand.clear();
    Inventory.Init(transform(), voxel::VoxelPlayer::Current(runtime()));
    LoadSaveParamGame::Of(runtime()).PlayerInventoryUI = &Inventory;
    CheckReferences();
    fpsFrames = 1000;
    fpsTimeleft = fpsUpdateInterval;
    _initialized = true;
}

void GameUICanvasController::OnDisable() {
    if (ui::InputField* field = inputField.Get(); field && _subscribedSubmit) field->onSubmit.Unsubscribe(_submitSub);
    _subscribedSubmit = false;
}

void GameUICanvasController::OnDestroy() {
    OnDisable();
    Inventory.Release();
    LoadSaveParamGame& params = LoadSaveParamGame::Of(runtime());
    if (params.PlayerInventoryUI == &Inventory) params.PlayerInventoryUI = nullptr;
    if (voxel::VoxelWorld* w = _registeredWith.Get(); w && w->ui() == this) w->SetUI(nullptr);
}

voxel::VoxelWorld* GameUICanvasController::World() {
    if (!env) env = voxel::VoxelWorld::Instance(runtime());
    return env.Get();
}

GameObject* GameUICanvasController::Child(const char* path) const {
    Transform* t = transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

// --- finding the widgets

void GameUICanvasController::CheckReferences() {
    voxel::VoxelWorld* w = World();
    sb.clear();
    sb.reserve(1000);
    sbDebug.clear();
    sbDebug.reserve(1000);
    CheckEventSystem();
    const voxel::VoxelWorldSettings defaults;
    const voxel::VoxelWorldSettings& settings = w ? w->settings : defaults;
    auto text = [](GameObject* o) { return o ? o->GetComponent<ui::Text>() : nullptr; };
    auto tint = [](GameObject* o, const ui::Color& c) {
        if (ui::Image* image = o ? o->GetComponent<ui::Image>() : nullptr) image->color = c;
    };
    if (GameObject* shadow = Child("FPSShadow")) {
        fpsShadow = text(shadow);
        fpsText = text(Child("FPSShadow/FPSText"));
        shadow->SetActive(settings.showFps);
    }
    console = Child("Console");
    tint(console.Get(), settings.consoleBackgroundColor);
    consoleText = text(Child("Console/Scroll View/Viewport/ConsoleText"));
    status = Child("Status");
    statusBackground = status ? status->GetComponent<ui::Image>() : nullptr;
    tint(status.Get(), settings.statusBarBackgroundColor);
    statusText = text(Child("Status/StatusText"));
    debug = Child("Debug");
    tint(debug.Get(), settings.consoleBackgroundColor);
    debugText = text(Child("Debug/Scroll View/Viewport/DebugText"));
    GameObject* field = Child("Status/InputField");
    if (ui::InputField* previous = inputField.Get(); previous && _subscribedSubmit) previous->onSubmit.Unsubscribe(_submitSub);
    _subscribedSubmit = false;
    inputField = field ? field->GetComponent<ui::InputField>() : nullptr;
    if (ui::InputField* f = inputField.Get()) {
        // A line is handled when the player presses Enter; leaving the line (closing the console,
        // Escape) sends nothing that was only half typed.
        _submitSub = f->onSubmit.Subscribe([this](const std::string&) { UserConsoleCommandHandler(); });
        _subscribedSubmit = true;
    }
    initPanel = Child("InitPanel");
    initProgress = Child("InitPanel/Box/Progress");
    initText = text(Child("InitPanel/StatusText"));
    buildMode = Child("BuildMode");
}

void GameUICanvasController::CheckEventSystem() {
    if (ui::EventSystem::Current(runtime())) return;
    gameObject().scene().CreateObject("EventSystem").AddComponent<ui::EventSystem>();
}

// --- every frame

void GameUICanvasController::LateUpdateImpl() {
    voxel::VoxelWorld* w = World();
    voxel::InputController* input = w ? w->input() : nullptr;
    if (!w || !input) return;
    const InputState& keys = runtime().Static<InputState>();
    if (input->anyKey() || keys.anyKeyDown()) {
        const voxel::VoxelWorldSettings& settings = w->settings;
        const bool shift = keys.GetKey(Key::LeftShift) || keys.GetKey(Key::RightShift) || input->GetButton(InputButtonNames::LeftShift) ||
                           input->GetButtonDown(InputButtonNames::LeftShift);
        // With the console closed, the player's input is off only while a menu over the game holds
        // it (the pause menu): nothing opens behind that menu, and nothing closing hands it back.
        const bool mayOpen = input->enabled || IsConsoleVisible();
        if (settings.consoleEnabled && input->GetButtonDown(InputButtonNames::Console)) {
            if (mayOpen) ToggleConsoleVisibility(!IsConsoleVisible());
        } else if (settings.debugWindowEnabled && input->GetButtonDown(InputButtonNames::DebugWindow)) {
            ToggleDebugWindow(!IsDebugVisible());
        } else if (input->GetButtonDown(InputButtonNames::Escape)) {
            if (IsConsoleVisible()) ToggleConsoleVisibility(false);
            if (IsInventoryVisible()) ToggleInventoryVisibility(false);
        } else if (settings.inventoryEnabled && input->GetButtonDown(InputButtonNames::Inventory) && !IsConsoleVisible()) {
            // Tab with the console open is typed into the line, not a panel's key.
            if (IsInventoryVisible() && shift) InventoryPreviousPage();
            else if (IsInventoryVisible()) InventoryNextPage();
            else if (mayOpen) ToggleInventoryVisibility(true);
        } else if (keys.GetKeyDown(Key::UpArrow) && IsConsoleVisible()) {
            if (ui::InputField* f = inputField.Get()) {
                f->SetText(lastCommand);
                f->MoveTextEnd();
            }
        } else if (keys.GetKeyDown(Key::F8)) {
            ToggleFPS();
        } else if (settings.consoleEnabled && !IsConsoleVisible() && mayOpen &&
                   (keys.GetKeyDown(Key::Return) || keys.GetKeyDown(Key::BackQuote))) {
            // Where other games open their chat. They only open it: in the open console Return
            // sends the line and the backquote is typed; on the pause menu Return is the menu's.
            ToggleConsoleVisibility(true);
        }
        Inventory.CheckUserInput();
    }
    Inventory.Follow(voxel::VoxelPlayer::Current(runtime()));
    // The card follows the quantity of what is in hand as it is spent and picked up.
    if (SelectedItemUI* card = SelectedItem.Get(); card && card->gameObject().activeSelf() && !card->IsEmpty()) {
        const voxel::PlayerInventory* inv = card->inventory();
        const float quantity = inv ? inv->GetItemQuantity(card->Item.item) : 0;
        if (quantity != card->Item.quantity) card->SetData({card->Item.item, quantity});
    }
    if (_refocusInput && IsConsoleVisible()) FocusInputField();
    _refocusInput = false;
    UpdateBuildMode();
    if (IsDebugVisible()) UpdateDebugInfo();
    if (fpsText && fpsText->enabled()) UpdateFPSCounter();
}

// --- the console window

bool GameUICanvasController::IsConsoleVisible() const { return console && console->activeSelf(); }

void GameUICanvasController::ToggleConsoleVisibility(bool state) {
    if (!statusText) CheckReferences();
    if (!statusText) return;
    if (firstTimeConsole) {
        firstTimeConsole = false;
        AddConsoleText(ConsoleWelcomeText(Localization::Of(runtime())));
    }
    if (status) status->SetActive(state);
    if (console) console->SetActive(state);
    // The bar holds the input line only while the console is open; alone it shows a message.
    if (ui::InputField* f = inputField.Get()) f->gameObject().SetActive(state);
    if (consoleText) consoleText->fontSize = statusText->fontSize;
    // The pointer is the console's while it is open; closing gives it back to mouse look.
    InputState& pointer = runtime().Static<InputState>();
    const voxel::VoxelPlayer* player = voxel::VoxelPlayer::Current(runtime());
    const auto* body = player ? player->GetComponent<voxel::FirstPersonController>() : nullptr;
    if (state) {
        pointer.cursorLocked = false;
        pointer.cursorVisible = true;
    } else if (body && body->lockCursor && body->isActiveAndEnabled()) {
        pointer.cursorLocked = true;
    }
    if (state) {
        if (IsInventoryVisible()) ToggleInventoryVisibility(false);
        statusText->text.clear();
        CancelInvoke(HIDE_STATUS);
        FocusInputField();
    }
    // Typing must not drive the character.
    if (voxel::VoxelWorld* w = World())
        if (voxel::InputController* input = w->input()) input->enabled = !state;
}

void GameUICanvasController::FocusInputField() {
    if (ui::InputField* f = inputField.Get()) f->ActivateInputField();
}

bool GameUICanvasController::IsDebugVisible() const { return debug && debug->activeSelf(); }

void GameUICanvasController::ToggleDebugWindow(bool visible) {
    if (debug) debug->SetActive(visible);
}

bool GameUICanvasController::IsFpsVisible() const { return fpsShadow && fpsShadow->gameObject().activeSelf(); }

void GameUICanvasController::ToggleFPS() {
    if (fpsShadow) fpsShadow->gameObject().SetActive(!IsFpsVisible());
}

void GameUICanvasController::UpdateBuildMode() {
    const voxel::VoxelWorld* w = env.Get();
    if (GameObject* label = buildMode.Get()) {
        const bool on = w && w->buildMode;
        if (label->activeSelf() != on) {
            label->SetActive(on);
            // Quantities are hidden while blocks are not spent.
            Inventory.RefreshContents();
        }
    }
}

// --- the card of the item in hand

void GameUICanvasController::ShowSelectedItem(const voxel::InventoryEntry& inventoryItem) {
    if (SelectedItemUI* card = SelectedItem.Get()) {
        card->owner = voxel::VoxelPlayer::Current(runtime());
        card->SetData(inventoryItem);
        card->Toggle(!inventoryItem.IsEmpty());
    }
}

void GameUICanvasController::HideSelectedItem() {
    if (SelectedItemUI* card = SelectedItem.Get()) card->Toggle(false);
}

// --- the loading panel

void GameUICanvasController::ToggleInitializationPanel(bool visible, const std::string& text, float progress) {
    if (!initProgress) CheckReferences();
    if (GameObject* bar = initProgress.Get()) {
        const float p = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
        bar->transform().SetLocalScale({p, 1, 1});
    }
    if (visible)
        if (ui::Text* caption = initText.Get()) caption->text = text;
    if (GameObject* panel = initPanel.Get()) panel->SetActive(visible);
}

void GameUICanvasController::ToggleLocalizedInitializationPanel(bool visible, voxel::TextType textType, float progress) {
    auto it = _localizedText.find(textType);
    ToggleInitializationPanel(visible, it == _localizedText.end() ? std::string() : Localization::Of(runtime()).Get(it->second),
                              progress);
}

}  // namespace qs::game
