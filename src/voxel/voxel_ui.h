// The interface through which the world's messages and loading progress reach the HUD. The game's
// HUD implements it; with none attached (headless runs) the world logs every message at
// information level instead.
#pragma once

#include <cstdint>
#include <string>

namespace qs::voxel {

// Kind of a fixed world text; the value also travels on the wire.
enum class TextType : std::uint8_t { Initializing = 0, LoadWorld = 1, StartGameHint = 2, PlayerJoined = 3, PlayerLeft = 4 };

class IVoxelUI {
public:
    virtual ~IVoxelUI() = default;
    virtual void InitUI() = 0;
    virtual void AddMessage(const std::string& text, float displayTime, bool flash, bool openConsole) = 0;
    virtual void AddPlayerMessage(const std::string& playerName, TextType type, float displayTime, bool flash,
                                  bool openConsole) = 0;
    virtual void ToggleInitializationPanel(bool visible, const std::string& text, float progress) = 0;
    // Whether the console is open: the in-game menu leaves the pause key to it then.
    virtual bool IsConsoleVisible() const { return false; }
};

}  // namespace qs::voxel
