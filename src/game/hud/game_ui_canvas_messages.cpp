// The HUD's messages: the console log (emptied once it grows past its limit), the status line
// that shows the latest message for a while with a short flash, the composite texts (a player's
// notice, the item received), and the console's input line with its commands.
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"
#include "game/hud/console_commands.h"
#include "game/hud/game_ui_canvas_controller.h"
#include "game/world/peer_text.h"
#include "voxel/voxel_world.h"

#include <fmt/format.h>
#include <glm/common.hpp>

#include <algorithm>

namespace qs::game {

// --- the log

void GameUICanvasController::AddConsoleText(const std::string& text) {
    voxel::VoxelWorld* w = World();
    if (!consoleText || !w || !w->settings.statusBarEnabled) return;
    if (!sb.empty()) sb += '\n';
    if (ui::utf8::Length(sb) > MAX_CONSOLE_LENGTH) sb.clear();
    sb += text;
    ShowLog();
}

void GameUICanvasController::ShowLog() {
    if (ui::Text* t = consoleText.Get()) {
        t->text = sb;
        // The newest line is at the bottom of the view.
        if (auto* scroll = t->gameObject().GetComponentInParent<ui::ScrollRect>()) scroll->SetVerticalNormalizedPosition(0);
    }
}

void GameUICanvasController::AppendValue(const std::string& o) { sb += YellowValue(o); }
void GameUICanvasController::AppendValueDebug(const std::string& o) { sbDebug += YellowValue(o); }

void GameUICanvasController::PrintCommands() {
    if (!sb.empty()) sb += "\n\n";
    sb += CommandListText(Localization::Of(runtime()));
    ShowLog();
}

void GameUICanvasController::PrintKeySheet() {
    if (!sb.empty()) sb += "\n\n";
    sb += KeySheetText(Localization::Of(runtime()));
    ShowLog();
}

// --- messages

void GameUICanvasController::AddMessage(const std::string& text, float displayTime, bool flash, bool openConsole) {
    voxel::VoxelWorld* w = World();
    if (!w || !w->settings.statusBarEnabled) return;
    if (!statusText) CheckReferences();
    if (!statusText) return;
    // The same message again while it is still on display is neither shown nor logged.
    if (text == statusText->text) return;
    AddConsoleText(text);
    if (!IsConsoleVisible()) {
        if (openConsole) {
            ToggleConsoleVisibility(true);
        } else {
            statusText->text = text;
            if (status) status->SetActive(true);
            CancelInvoke(HIDE_STATUS);
            Invoke(HIDE_STATUS, displayTime, [this] { HideStatusText(); });
            if (flash) StartCoroutine(FlashStatusText());
        }
    }
    // A reader of the log (a headless client, the game's log file) sees what the player saw.
    runtime().log().Info(ui::RichText::Strip(text));
    OnConsoleNewMessage.Invoke(text);
}

void GameUICanvasController::AddLocalizedMessage(const std::string& key, float displayTime, bool flash, bool openConsole) {
    AddMessage(Localization::Of(runtime()).Get(key), displayTime, flash, openConsole);
}

void GameUICanvasController::AddPlayerMessage(const std::string& playerName, voxel::TextType type, float displayTime, bool flash,
                                              bool openConsole) {
    auto it = _localizedText.find(type);
    const std::string notice = it == _localizedText.end() ? std::string() : Localization::Of(runtime()).Get(it->second);
    AddMessage(playerName + " " + notice, displayTime, flash, openConsole);
}

void GameUICanvasController::AddWelcomeMessage(float displayTime, bool flash, bool openConsole) {
    AddLocalizedMessage(_localizedText[voxel::TextType::StartGameHint], displayTime, flash, openConsole);
}

void GameUICanvasController::AddGetItemsMessage(float count, const std::string& item, float displayTime, bool flash,
                                                bool openConsole) {
    Localization& table = Localization::Of(runtime());
    const std::string name = table.HasKey(item) ? table.Get(item) : item;
    // A float in its shortest form: 3 items read "3", half of one "0.5".
    AddMessage(fmt::format("{}: {}x {}", table.Get(LOCALIZE_GOT_KEY), count, name), displayTime, flash, openConsole);
}

void GameUICanvasController::HideStatusText() {
    if (ui::Text* t = statusText.Get()) t->text.clear();
    // The bar belongs to the open console.
    if (status && !IsConsoleVisible()) status->SetActive(false);
}

Routine GameUICanvasController::FlashStatusText() {
    if (!statusBackground) co_return;
    voxel::VoxelWorld* w = World();
    const ui::Color rest = w ? w->settings.statusBarBackgroundColor : voxel::VoxelWorldSettings{}.statusBarBackgroundColor;
    // A bright cyan that fades into the bar's own colour.
    const ui::Color start{0, 1.1f, 1.1f, rest.a};
    const double startTime = runtime().clock().time();
    for (;;) {
        const float elapsed = static_cast<float>(std::min(runtime().clock().time() - startTime, static_cast<double>(FLASH_SECONDS)));
        ui::Image* background = statusBackground.Get();
        if (!background) co_return;
        const ui::Color target = World() ? World()->settings.statusBarBackgroundColor : rest;
        background->color = glm::mix(start, target, elapsed / FLASH_SECONDS);
        co_await WaitForEndOfFrame{};
        if (elapsed >= FLASH_SECONDS) co_return;
    }
}

// --- the input line

void GameUICanvasController::SubmitConsoleLine(const std::string& line) {
    if (!inputField) CheckReferences();
    ui::InputField* f = inputField.Get();
    if (!f) return;
    f->SetText(line);
    UserConsoleCommandHandler();
}

void GameUICanvasController::UserConsoleCommandHandler() {
    ui::InputField* f = inputField.Get();
    if (!f) return;
    const std::string typed = f->text();
    // The line as this client takes it: without '<' and '>', no longer than a chat line.
    const std::string line = ConsoleLine(typed, MAX_LINE_LENGTH);
    if (line.empty()) return;
    lastCommand = line;
    if (!ProcessConsoleCommand(line))
        if (voxel::VoxelWorld* w = World()) w->ShowMessage(line, COMMAND_ECHO_SECONDS, false, false);
    OnConsoleNewCommand.Invoke(typed);
    f->SetText("");
    // Enter ends the field's edit after this handler: the line takes the keys again afterwards.
    FocusInputField();
    _refocusInput = true;
}

bool GameUICanvasController::ProcessConsoleCommand(const std::string& command) {
    switch (FindConsoleCommand(command)) {
    case ConsoleCommand::Clear:
        sb.clear();
        if (ui::Text* t = consoleText.Get()) t->text.clear();
        return true;
    case ConsoleCommand::Keys: PrintKeySheet(); return true;
    case ConsoleCommand::Help: PrintCommands(); return true;
    case ConsoleCommand::Debug: ToggleDebugWindow(!IsDebugVisible()); return true;
    case ConsoleCommand::Time: ProcessTimeCommand(command); return false;
    case ConsoleCommand::None: break;
    }
    return false;
}

void GameUICanvasController::ProcessTimeCommand(const std::string& command) {
    const TimeRequest request = ParseTimeCommand(command);
    switch (request.kind) {
    case TimeRequest::Kind::NoArgument: AddInvalidCommandError(); return;
    case TimeRequest::Kind::NotAClock: return;
    case TimeRequest::Kind::Hours: break;
    }
    // An hour past the day ("25:00") is no time to set.
    if (!(request.hours >= 0 && request.hours < 24)) {
        AddInvalidCommandError();
        return;
    }
    if (!setTimeOfDay || !setTimeOfDay(request.hours))
        AddMessage(Localization::Of(runtime()).Get("console_time_host_only"), COMMAND_ECHO_SECONDS, true, false);
}

void GameUICanvasController::AddInvalidCommandError() {
    AddMessage(InvalidCommandText(Localization::Of(runtime())), COMMAND_ECHO_SECONDS, true, false);
}

}  // namespace qs::game
