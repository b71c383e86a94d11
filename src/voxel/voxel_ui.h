// The interface through which the world's messages and loading progress reach the HUD, and through
// which the rest of the game reaches the HUD's console and inventory panel. The game's HUD
// implements it; with none attached (a dedicated server) the world logs every message at
// information level instead. Every operation but the first four does nothing by default, so a
// HUD that lacks a piece answers as one with that piece closed.
#pragma once

#include "engine/event.h"

#include <cstdint>
#include <string>

namespace qs::voxel {

struct InventoryEntry;

// Kind of a fixed world text; the value also travels on the wire.
enum class TextType : std::uint8_t { Initializing = 0, LoadWorld = 1, StartGameHint = 2, PlayerJoined = 3, PlayerLeft = 4 };
// The English text of a kind, where no localisation table is at hand (a log line).
inline const char* TextTypeText(TextType t) {
    switch (t) {
        case TextType::Initializing: return "Initializing";
        case TextType::LoadWorld: return "Loading world";
        case TextType::StartGameHint: return "Press the attack button to start";
        case TextType::PlayerJoined: return "has joined";
        case TextType::PlayerLeft: return "left the game";
    }
    return "";
}

class IVoxelUI {
public:
    virtual ~IVoxelUI() = default;
    virtual void InitUI() = 0;
    virtual void AddMessage(const std::string& text, float displayTime, bool flash, bool openConsole) = 0;
    virtual void AddPlayerMessage(const std::string& playerName, TextType type, float displayTime, bool flash,
                                  bool openConsole) = 0;
    virtual void ToggleInitializationPanel(bool visible, const std::string& text, float progress) = 0;

    // --- console (while it is open, the in-game menu leaves the pause key to it)
    virtual bool IsConsoleVisible() const { return false; }
    virtual void ToggleConsoleVisibility(bool) {}
    virtual void AddConsoleText(const std::string&) {}
    // A key of the localisation table in place of the text.
    virtual void AddLocalizedMessage(const std::string&, float, bool, bool) {}
    virtual void AddWelcomeMessage(float, bool, bool) {}
    // "Got: 3x Bomb", in the current language; `item` is a localisation key or the text itself.
    virtual void AddGetItemsMessage(float, const std::string&, float, bool, bool) {}
    virtual void HideStatusText() {}
    virtual void ToggleDebugWindow(bool) {}
    // The kind's text in the current language; a UI without a table shows its English text.
    virtual void ToggleLocalizedInitializationPanel(bool visible, TextType type, float progress) {
        ToggleInitializationPanel(visible, TextTypeText(type), progress);
    }

    // --- inventory panel and the card of the item in hand
    virtual bool IsInventoryVisible() const { return false; }
    virtual void ToggleInventoryVisibility(bool) {}
    virtual void InventoryNextPage() {}
    virtual void InventoryPreviousPage() {}
    virtual void RefreshInventoryContents() {}
    virtual void ShowSelectedItem(const InventoryEntry&) {}
    virtual void HideSelectedItem() {}

    // After every message the HUD accepted, with its text.
    qs::Event<const std::string&> OnConsoleNewMessage;
    // After every non-empty console line, with the line as typed (chat listens here).
    qs::Event<const std::string&> OnConsoleNewCommand;
};

}  // namespace qs::voxel
