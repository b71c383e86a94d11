// The in-game heads-up display, the game's implementation of the voxel world's UI: the status line
// with its flash, the console (a log of every message, an input line for slash commands and
// chat), the debug window, the frame counter, the loading panel, the inventory panel with the
// quick bar, the card of the item in hand and the build-mode label. It finds its widgets by path
// under its own object (a missing one only leaves its part out), takes the world's messages, and
// every frame reads the console, debug, escape, inventory and frame-counter keys.
//
// Its files: this class's lifecycle, keys and windows (game_ui_canvas_controller.cpp), messages,
// the status line and the console input (game_ui_canvas_messages.cpp), the debug window and the
// frame counter (game_ui_canvas_readouts.cpp); the console's words and texts are console_commands.h.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui/color.h"
#include "game/player/inventory_ui.h"
#include "voxel/voxel_ui.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace qs::ui {
class Image;
class InputField;
class Text;
}  // namespace qs::ui
namespace qs::voxel {
class VoxelWorld;
}

namespace qs::game {

class SelectedItemUI;

class GameUICanvasController : public Component, public voxel::IVoxelUI {
public:
    static constexpr const char* LOCALIZE_GOT_KEY = "get";
    static constexpr std::size_t MAX_CONSOLE_LENGTH = 12000;  // characters of log kept before it is emptied
    static constexpr std::size_t MAX_LINE_LENGTH = 256;       // bytes of one typed line, as chat carries it
    static constexpr float FLASH_SECONDS = 1;
    static constexpr float COMMAND_ECHO_SECONDS = 4;
    static constexpr const char* HIDE_STATUS = "HideStatusText";

    GameUICanvasController();

    // --- configured on the scene object
    InventoryUI Inventory;
    Handle<SelectedItemUI> SelectedItem;
    Handle<voxel::VoxelWorld> env;  // the running voxel world when empty
    // Sets the island's time of day, in hours (0 <= hours < 24); false when it cannot be set from
    // here. By default the world object's clock, where this process serves the world.
    std::function<bool(float hours)> setTimeOfDay;

    // --- IVoxelUI, in the order of the HUD's operations
    void InitUI() override;
    bool IsConsoleVisible() const override;
    void ToggleConsoleVisibility(bool state) override;
    void AddConsoleText(const std::string& text) override;
    void AddMessage(const std::string& text, float displayTime, bool flash, bool openConsole) override;
    void AddLocalizedMessage(const std::string& key, float displayTime, bool flash, bool openConsole) override;
    void AddPlayerMessage(const std::string& playerName, voxel::TextType type, float displayTime, bool flash,
                          bool openConsole) override;
    void AddWelcomeMessage(float displayTime, bool flash, bool openConsole) override;
    void AddGetItemsMessage(float count, const std::string& item, float displayTime, bool flash, bool openConsole) override;
    void HideStatusText() override;
    bool IsInventoryVisible() const override { return Inventory.IsInventoryVisible(); }
    void ToggleInventoryVisibility(bool state) override { Inventory.ToggleVisibility(state); }
    void InventoryNextPage() override { Inventory.NextPage(); }
    void InventoryPreviousPage() override { Inventory.PreviousPage(); }
    void RefreshInventoryContents() override { Inventory.RefreshContents(); }
    void ShowSelectedItem(const voxel::InventoryEntry& inventoryItem) override;
    void HideSelectedItem() override;
    void ToggleInitializationPanel(bool visible, const std::string& text, float progress) override;
    void ToggleLocalizedInitializationPanel(bool visible, voxel::TextType textType, float progress) override;
    void ToggleDebugWindow(bool visible) override;
    void LateUpdateImpl();

    // --- lifecycle
    void Awake() override;
    void LateUpdate() override { LateUpdateImpl(); }
    void OnDisable() override;
    void OnDestroy() override;

    // --- what the console holds, for those who look
    const std::string& consoleLog() const { return sb; }
    const std::string& lastEnteredCommand() const { return lastCommand; }
    bool IsDebugVisible() const;
    bool IsFpsVisible() const;
    // Handles a typed line as the input line's Enter does: `line` goes into the input line first
    // (a bot's console, or a test's).
    void SubmitConsoleLine(const std::string& line);

private:
    // Widgets and the event system.
    void CheckReferences();
    void CheckEventSystem();
    GameObject* Child(const char* path) const;
    voxel::VoxelWorld* World();
    // Keys, windows and readouts.
    void ToggleFPS();
    void UpdateDebugInfo();
    void UpdateFPSCounter();
    void UpdateBuildMode();
    void FocusInputField();
    // Console texts.
    void PrintKeySheet();
    void PrintCommands();
    void AppendValue(const std::string& o);
    void AppendValueDebug(const std::string& o);
    void ShowLog();
    // Messages.
    Routine FlashStatusText();
    void UserConsoleCommandHandler();
    bool ProcessConsoleCommand(const std::string& command);
    void ProcessTimeCommand(const std::string& command);
    void AddInvalidCommandError();

    std::string sb;       // the console log
    std::string sbDebug;  // the debug window's text
    Handle<GameObject> console, status, debug, initPanel, buildMode, initProgress;
    Handle<ui::Text> consoleText, debugText, statusText, fpsText, fpsShadow, initText;
    Handle<ui::InputField> inputField;
    Handle<ui::Image> statusBackground;
    std::string lastCommand;
    bool firstTimeConsole = true;
    double fpsUpdateInterval = 0.5;  // seconds per frame-counter value
    double fpsAccum = 0;             // sum of the rates of the frames of this period
    std::int32_t fpsFrames = 0;
    double fpsTimeleft = 0;
    std::map<voxel::TextType, std::string> _localizedText;
    std::uint64_t _submitSub = 0;
    bool _subscribedSubmit = false;
    bool _initialized = false;
    bool _refocusInput = false;
    Handle<voxel::VoxelWorld> _registeredWith;
};

}  // namespace qs::game
