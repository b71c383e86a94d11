// Draws the engine's UI through Dear ImGui: every graphic the canvases list, at its laid-out
// rectangle, back to front — texts with their colour markup, images and raw images tinted by their
// colour and showing the part of their texture their UV window picks, the caret of a focused input
// field, clipping by masks, opacity of canvas groups — plus the crosshair, and under it the
// scene's tint and name tags. Also hands pointer,
// wheel, key and text events to the current event system.
#pragma once

#include "engine/ui/rect.h"

#include <SDL2/SDL.h>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include <vector>

struct ImFont;
struct ImDrawList;
struct ImVec2;

namespace qs {
class Log;
class Runtime;
}
namespace qs::ui {
struct DrawItem;
class Text;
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
public:
    // A piece of a line of text as it is drawn: one colour and size, measured.
    struct Piece {
        std::string text;
        unsigned color;  // ImU32
        float size;
        float width = 0;
    };

private:
    // A text as it is drawn: broken into lines of coloured pieces, each measured.
    struct TextLayout {
        bool valid = false;
        // What shaped it.
        std::string text;
        float fontSize = 0, scale = 0, width = 0, height = 0, alpha = 0, lineSpacing = 0;
        glm::vec4 color{0.0f};
        bool rich = false, wrap = false, bestFit = false;
        // The lines.
        std::vector<std::vector<Piece>> lines;
        std::vector<float> lineWidth, lineHeight;
        float size = 0, totalHeight = 0;
    };
    struct Measured {
        bool valid = false;
        std::string text;
        float fontSize = 0, wrapWidth = 0, lineSpacing = 0;
        bool wrap = false;
        glm::vec2 size{0.0f};
    };
    static constexpr std::size_t MAX_CACHED_LAYOUTS = 1024;
    const TextLayout& LayoutOf(const ui::Text& text, const ui::DrawItem& item, float scale);
    void PackIcons();
    void AddPacked(ImDrawList& list, const ui::Rect& icon, ImVec2 lo, ImVec2 hi, const ui::Rect& uv, unsigned color);
    void DrawItem(ImDrawList& list, const ui::DrawItem& item, float screenHeight);
    void InstallTextMetrics(Runtime& runtime);
    void ForgetTextMetrics();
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
    Runtime* _metricsRuntime = nullptr;  // whose text metrics measure with this renderer's font
    std::unordered_map<const ui::Text*, TextLayout> _layouts;
    std::unordered_map<std::string, ui::Rect> _packedIcons;  // icons in the font's texture, by name: their UV window
    std::unordered_map<const ui::Text*, Measured> _measured;
};

}  // namespace qs::client
