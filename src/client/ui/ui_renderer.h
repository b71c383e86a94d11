// Draws the engine's UI through Dear ImGui: every graphic the canvases list, at its laid-out
// rectangle, back to front — texts with their colour markup, images and raw images tinted by their
// colour and showing the part of their texture their UV window picks, the caret of a focused input
// field, clipping by masks, opacity of canvas groups — plus the crosshair, and under it the
// scene's tint and name tags. Also hands pointer,
// wheel, key and text events to the current event system.
#pragma once

#include <SDL2/SDL.h>
#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct ImFont;
struct ImDrawList;

namespace qs {
class Log;
class Runtime;
}
namespace qs::ui {
struct DrawItem;
}

namespace qs::client {

// What the scene puts on the screen under the UI: a tint over everything (under water), and
// labels at points of the picture (the name tags over other players).
struct ScreenLabel {
    float x = 0, y = 0;  // pixels from the top left: the label's bottom centre
    std::string text;    // shown as it is, never read as markup
    float alpha = 1;
};
struct ScreenOverlay {
    glm::vec4 tint{0.0f};  // alpha 0: none
    std::vector<ScreenLabel> labels;
};

struct UiSettings {
    std::string fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // missing: ImGui's own font
    float fontPixels = 18;     // size the font is rasterised at
    std::string iconsFolder;   // sprites and raw-image textures by name; empty: <assets>/textures/icons
    bool crosshair = true;     // where the scene's first-person controller wants one (or has none)
    float crosshairSize = 9;   // pixels from the centre, without a first-person controller
    glm::vec4 crosshairColor{1, 1, 1, 0.85f};
};

class UiRenderer {
public:
    UiRenderer(Log& log, UiSettings settings, const std::string& assetsDir);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool Init(SDL_Window* window, void* glContext);
    // Pointer and keyboard events for the runtime's event system; `pointerFree` is false while
    // the pointer is locked for mouse look (the UI then sees no pointer).
    void HandleEvent(const SDL_Event& e, Runtime& runtime, int windowHeight, bool pointerFree);
    // Whether the selected UI element takes typed text now (the client switches text input on).
    static bool WantsText(Runtime& runtime);
    // Draws one frame of UI over whatever is on screen, the scene's overlay under it.
    void Draw(Runtime& runtime, int width, int height, int* drawCalls = nullptr, const ScreenOverlay& overlay = {});
    std::uint64_t TextureOf(const std::string& name);  // GL texture of an icon; 0 when missing

private:
    void DrawItem(ImDrawList& list, const ui::DrawItem& item, float screenHeight);
    void DrawText(ImDrawList& list, const ui::DrawItem& item, float screenHeight);
    void DrawOverlay(ImDrawList& list, const ScreenOverlay& overlay, int width, int height);

    Log& _log;
    UiSettings _settings;
    ImFont* _font = nullptr;
    bool _ready = false;
    std::unordered_map<std::string, unsigned> _textures;  // 0 remembers a missing one
    // Textures made while the game runs ("runtime:NAME"), uploaded again when their entry changes.
    struct Upload {
        std::shared_ptr<const void> source;  // kept, so a new entry never reuses its address
        unsigned texture = 0;
    };
    std::unordered_map<std::string, Upload> _runtimeUploads;
    Runtime* _drawing = nullptr;  // the runtime being drawn, for its runtime textures
};

}  // namespace qs::client
