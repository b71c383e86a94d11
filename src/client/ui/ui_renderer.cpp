#include "client/ui/ui_renderer.h"

#include "client/gl/pixel_texture.h"

#include "client/gl/image.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_collector.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/runtime_textures.h"
#include "engine/ui/screen.h"
#include "engine/ui/shadow.h"
#include "engine/ui/text.h"
#include "engine/ui/text_metrics.h"
#include "engine/ui/utf8.h"
#include "voxel/player/first_person_controller.h"

#include <GL/glew.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qs::client {
namespace {

ImU32 ToImColor(const glm::vec4& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

using Piece = UiRenderer::Piece;  // a piece of one line of text: one colour and size, measured
using Lines = std::vector<std::vector<Piece>>;
static_assert(sizeof(ImU32) == sizeof(unsigned));

// Breaks every line longer than `width` after the last space that keeps it within, the way a
// reader expects; a word longer than the whole width stands on a line of its own.
Lines WrapLines(const ImFont& font, const Lines& lines, float width) {
    Lines out;
    for (const auto& line : lines) {
        out.emplace_back();
        float used = 0;
        for (const Piece& p : line) {
            for (std::size_t start = 0; start < p.text.size();) {
                // A word and the spaces after it.
                std::size_t end = p.text.find(' ', start);
                end = end == std::string::npos ? p.text.size() : p.text.find_first_not_of(' ', end);
                if (end == std::string::npos) end = p.text.size();
                const std::string word = p.text.substr(start, end - start);
                const float w = font.CalcTextSizeA(p.size, FLT_MAX, 0, word.c_str()).x;
                if (used > 0 && used + w > width) {
                    out.emplace_back();
                    used = 0;
                }
                auto& current = out.back();
                if (!current.empty() && current.back().color == p.color && current.back().size == p.size)
                    current.back().text += word;
                else
                    current.push_back({word, p.color, p.size, 0});
                used += w;
                start = end;
            }
            if (p.text.empty() && out.back().empty()) out.back().push_back(p);
        }
    }
    return out;
}

}  // namespace

UiRenderer::UiRenderer(Log& log, UiSettings settings, const std::string& assetsDir)
    : _log(log), _settings(std::move(settings)) {
    if (_settings.iconsFolder.empty()) _settings.iconsFolder = assetsDir + "/textures/icons";
}

UiRenderer::~UiRenderer() {
    ForgetTextMetrics();
    for (auto& [name, t] : _textures)
        if (t) glDeleteTextures(1, &t);
    for (auto& [name, u] : _runtimeUploads)
        if (u.texture) glDeleteTextures(1, &u.texture);
    if (_ready) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
}

bool UiRenderer::Init(SDL_Window* window, void* glContext) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to the player's working directory
    io.LogFilename = nullptr;
    // The window shows or hides the pointer as the game asks; ImGui would show it every frame.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    std::error_code ec;
    if (!_settings.fontFile.empty() && std::filesystem::exists(_settings.fontFile, ec)) {
        // Latin and Cyrillic: the game ships English and Russian texts.
        _font = io.Fonts->AddFontFromFileTTF(_settings.fontFile.c_str(), _settings.fontPixels, nullptr,
                                             io.Fonts->GetGlyphRangesCyrillic());
    }
    if (!_font) {
        _log.Warning("UI font {} not found; using the built-in font", _settings.fontFile);
        _font = io.Fonts->AddFontDefault();
    }
    PackIcons();
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        _log.Error("UI drawing could not start");
        ImGui::DestroyContext();
        return false;
    }
    _ready = true;
    return true;
}

void UiRenderer::PackIcons() {
    // The icons share the font's texture: a HUD of texts and icons then draws in a few calls
    // instead of one per change of texture. Pixel art is enlarged without smoothing first, so the
    // font's smooth filtering keeps it sharp at the sizes slots show it.
    constexpr int PACKED = 64;  // pixels of an icon's longer side in the atlas
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    struct Pending {
        std::string name;
        Image image;
        int scale;
        int rect;
    };
    std::vector<Pending> pending;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(_settings.iconsFolder, ec)) {
        if (entry.path().extension() != ".png") continue;
        Image image = Image::Load(entry.path().string());
        if (image.empty() || image.width > PACKED || image.height > PACKED) continue;
        const int scale = std::max(1, PACKED / std::max(image.width, image.height));
        const int rect = atlas.AddCustomRectRegular(image.width * scale, image.height * scale);
        pending.push_back({entry.path().stem().string(), std::move(image), scale, rect});
    }
    if (pending.empty()) return;
    atlas.Build();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    for (const Pending& p : pending) {
        const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(p.rect);
        for (int y = 0; y < r->Height; ++y)
            for (int x = 0; x < r->Width; ++x) {
                const std::size_t from = (static_cast<std::size_t>(y / p.scale) * p.image.width + x / p.scale) * 4;
                unsigned char* to = pixels + (static_cast<std::size_t>(r->Y + y) * width + r->X + x) * 4;
                std::copy_n(p.image.rgba.data() + from, 4, to);
            }
        ImVec2 uv0, uv1;
        atlas.CalcCustomRectUV(r, &uv0, &uv1);
        _packedIcons[p.name] = {{uv0.x, uv0.y}, {uv1.x, uv1.y}};
    }
}

void UiRenderer::InstallTextMetrics(Runtime& runtime) {
    if (_metricsRuntime == &runtime) return;
    ForgetTextMetrics();
    // Layouts that fit a text (a console log in its scroll view) measure it as it is drawn.
    runtime.Static<ui::TextMetrics>().measure = [this](const ui::Text& widget, std::string_view plain, float wrapWidth) {
        // Measured again only when the text or its shape changed (a console log fits its view
        // every frame).
        Measured& known = _measured[&widget];
        if (known.valid && known.text == plain && known.fontSize == widget.fontSize && known.wrapWidth == wrapWidth &&
            known.lineSpacing == widget.lineSpacing && known.wrap == widget.wrapLines)
            return known.size;
        if (_measured.size() > MAX_CACHED_LAYOUTS) _measured.clear();
        Measured& entry = _measured[&widget];
        entry = {true, std::string(plain), widget.fontSize, wrapWidth, widget.lineSpacing, widget.wrapLines, {}};
        Lines lines(1);
        for (std::size_t start = 0;;) {
            const std::size_t nl = plain.find('\n', start);
            lines.back().push_back({std::string(plain.substr(start, nl == std::string_view::npos ? nl : nl - start)), 0,
                                    widget.fontSize, 0});
            if (nl == std::string_view::npos) break;
            lines.emplace_back();
            start = nl + 1;
        }
        if (widget.wrapLines && wrapWidth > 0) lines = WrapLines(*_font, lines, wrapWidth);
        float widest = 0;
        for (const auto& line : lines) {
            float w = 0;
            for (const Piece& p : line) w += _font->CalcTextSizeA(p.size, FLT_MAX, 0, p.text.c_str()).x;
            widest = std::max(widest, w);
        }
        const float lineHeight = widget.fontSize * widget.lineSpacing;
        entry.size = glm::vec2(widest, plain.empty() ? 0.0f : static_cast<float>(lines.size()) * lineHeight);
        return entry.size;
    };
    _metricsRuntime = &runtime;
}

void UiRenderer::ForgetTextMetrics() {
    if (_metricsRuntime) _metricsRuntime->Static<ui::TextMetrics>().measure = nullptr;
    _metricsRuntime = nullptr;
}

// Returns the GL texture name, or 0 when there is none, which makes DrawItem fill a plain
// rectangle instead. Names with the runtime prefix are looked up in the runtime being drawn; all
// others are files in the icons folder.
std::uint64_t UiRenderer::TextureOf(const std::string& name) {
    if (name.starts_with(ui::RuntimeTextures::PREFIX)) {
        auto pixels = _drawing ? ui::RuntimeTextures::Of(*_drawing).Find(name) : nullptr;
        Upload& u = _runtimeUploads[name];
        if (!pixels) return 0;
        // Compares the identity of the pixel object, not its contents: a replaced object is
        // uploaded again into the same GL texture, while edits made in place to the same object go
        // unnoticed.
        if (u.source.get() != pixels.get()) {
            if (!u.texture) glGenTextures(1, &u.texture);
            glBindTexture(GL_TEXTURE_2D, u.texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels->width, pixels->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels->rgba.data());
            // Holding on to the source also keeps its address from being reused by a later pixel
            // object, which would then look unchanged.
            u.source = pixels;
        }
        return u.texture;
    }
    // A refused name returns before the cache and the icons folder are touched, so nothing is
    // remembered for it.
    if (!IsSafeAssetName(name, false)) return 0;
    if (auto it = _textures.find(name); it != _textures.end()) return it->second;
    // A missing file is remembered as 0, so it is reported once.
    return _textures[name] = LoadPixelTexture(_settings.iconsFolder, name, _log, "UI texture");
}

bool UiRenderer::WantsText(Runtime& runtime) {
    auto* es = ui::EventSystem::Current(runtime);
    return es && es->WantsTextInput();
}

// ImGui sees each event first, then the scene's event system if there is one. pointerFree holds
// back mouse movement, buttons and the wheel only; touches, text and keys get through regardless.
void UiRenderer::HandleEvent(const SDL_Event& e, Runtime& runtime, int windowHeight, bool pointerFree) {
    if (_ready) ImGui_ImplSDL2_ProcessEvent(&e);
    auto* es = ui::EventSystem::Current(runtime);
    if (!es) return;
    const float h = static_cast<float>(windowHeight);
    const int mouse = ui::PointerEventData::MOUSE;
    // Any button other than right and middle counts as left, the side buttons included.
    auto button = [](Uint8 b) {
        return b == SDL_BUTTON_RIGHT ? ui::PointerButton::Right : b == SDL_BUTTON_MIDDLE ? ui::PointerButton::Middle
                                                                                          : ui::PointerButton::Left;
    };
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (pointerFree) es->PointerMove(mouse, {static_cast<float>(e.motion.x), h - static_cast<float>(e.motion.y)});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also reports touches as mouse buttons under this id. The finger cases below
            // handle them, so letting these through would press twice for one tap.
            if (!pointerFree || e.button.which == SDL_TOUCH_MOUSEID) break;
            const glm::vec2 p{static_cast<float>(e.button.x), h - static_cast<float>(e.button.y)};
            if (e.type == SDL_MOUSEBUTTONDOWN) es->PointerDown(mouse, p, button(e.button.button));
            else es->PointerUp(mouse, p, button(e.button.button));
            break;
        }
        case SDL_MOUSEWHEEL:
            if (pointerFree) {
                int x = 0, y = 0;
                // The wheel event's x and y are scroll amounts, so the pointer position has to be
                // asked for separately.
                SDL_GetMouseState(&x, &y);
                es->Scroll(mouse, {static_cast<float>(x), h - static_cast<float>(y)},
                           {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int w = 0;
            SDL_Window* win = SDL_GetWindowFromID(e.tfinger.windowID);
            if (win) SDL_GetWindowSize(win, &w, nullptr);
            // Finger positions are fractions of the window. In an 800x600 window, (0.5, 0.25)
            // becomes (400, 450) once y is flipped. If the window can't be found, w stays 0 and so
            // does x.
            const glm::vec2 p{e.tfinger.x * static_cast<float>(w), h - e.tfinger.y * h};
            // Finger ids have 64 bits; keeping the low 31 makes an int that is never negative.
            const int id = static_cast<int>(e.tfinger.fingerId & 0x7FFFFFFF);
            if (e.type == SDL_FINGERDOWN) es->PointerDown(id, p);
            else if (e.type == SDL_FINGERMOTION) es->PointerMove(id, p);
            else es->PointerUp(id, p);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) es->PointerLeave(mouse);
            break;
        case SDL_TEXTINPUT: es->TextInput(e.text.text); break;
        case SDL_KEYDOWN: {
            ui::KeyModifiers mods;
            mods.shift = e.key.keysym.mod & KMOD_SHIFT;
            mods.control = e.key.keysym.mod & KMOD_CTRL;
            mods.alt = e.key.keysym.mod & KMOD_ALT;
            // Only editing and navigation keys are handled here, by their physical position; typed
            // characters arrive through SDL_TEXTINPUT.
            switch (e.key.keysym.scancode) {
                case SDL_SCANCODE_BACKSPACE: es->KeyDown(ui::UiKey::Backspace, mods); break;
                case SDL_SCANCODE_DELETE: es->KeyDown(ui::UiKey::Delete, mods); break;
                case SDL_SCANCODE_LEFT: es->KeyDown(ui::UiKey::Left, mods); break;
                case SDL_SCANCODE_RIGHT: es->KeyDown(ui::UiKey::Right, mods); break;
                case SDL_SCANCODE_UP: es->KeyDown(ui::UiKey::Up, mods); break;
                case SDL_SCANCODE_DOWN: es->KeyDown(ui::UiKey::Down, mods); break;
                case SDL_SCANCODE_HOME: es->KeyDown(ui::UiKey::Home, mods); break;
                case SDL_SCANCODE_END: es->KeyDown(ui::UiKey::End, mods); break;
                case SDL_SCANCODE_RETURN: es->KeyDown(ui::UiKey::Enter, mods); break;
                case SDL_SCANCODE_KP_ENTER: es->KeyDown(ui::UiKey::KeypadEnter, mods); break;
                case SDL_SCANCODE_ESCAPE: es->KeyDown(ui::UiKey::Escape, mods); break;
                case SDL_SCANCODE_TAB: es->KeyDown(ui::UiKey::Tab, mods); break;
                default: break;
            }
            break;
        }
        default: break;
    }
}

const UiRenderer::TextLayout& UiRenderer::LayoutOf(const ui::Text& text, const ui::DrawItem& item, float scale) {
    // Laid out again only when something that shapes it changed: a long console log is broken
    // into lines and measured once, not every frame.
    TextLayout& cached = _layouts[&text];
    const float width = item.rect.width(), height = item.rect.height();
    const bool same = cached.valid && cached.text == text.text && cached.fontSize == text.fontSize && cached.scale == scale &&
                      cached.width == width && cached.height == height && cached.color == text.color &&
                      cached.alpha == item.color.a && cached.rich == text.supportRichText && cached.wrap == text.wrapLines &&
                      cached.bestFit == text.bestFit && cached.lineSpacing == text.lineSpacing;
    if (same) return cached;
    if (_layouts.size() > MAX_CACHED_LAYOUTS) {
        // Texts come and go with their widgets; start afresh now and then rather than track them.
        _layouts.clear();
        return LayoutOf(text, item, scale);
    }
    cached = TextLayout{};
    cached.valid = true;
    cached.text = text.text;
    cached.fontSize = text.fontSize;
    cached.scale = scale;
    cached.width = width;
    cached.height = height;
    cached.color = text.color;
    cached.alpha = item.color.a;
    cached.rich = text.supportRichText;
    cached.wrap = text.wrapLines;
    cached.bestFit = text.bestFit;
    cached.lineSpacing = text.lineSpacing;

    const auto runs = text.Runs();
    float size = text.fontSize * scale;
    if (text.bestFit) {
        // Text grows with its size in proportion, so one measurement gives the largest size that fits.
        float lineWidth = 0, lineWidthMax = 0;
        int lines = 1;
        for (const auto& run : runs)
            for (std::size_t start = 0;;) {
                const std::size_t nl = run.text.find('\n', start);
                const std::string piece = run.text.substr(start, nl == std::string::npos ? nl : nl - start);
                lineWidth += _font->CalcTextSizeA(1.0f, FLT_MAX, 0, piece.c_str()).x;
                lineWidthMax = std::max(lineWidthMax, lineWidth);
                if (nl == std::string::npos) break;
                lineWidth = 0;
                ++lines;
                start = nl + 1;
            }
        float fit = text.maxFontSize * scale;
        if (lineWidthMax > 0) fit = std::min(fit, width / lineWidthMax);
        fit = std::min(fit, height / (static_cast<float>(lines) * std::max(0.1f, text.lineSpacing)));
        size = std::max(fit, text.minFontSize * scale);
    }
    cached.size = size;

    // Lines of runs, measured for alignment.
    Lines& lines = cached.lines;
    lines.assign(1, {});
    for (const auto& run : runs) {
        glm::vec4 c = run.color;
        c.a *= item.color.a;  // canvas-group fading applies to marked-up colours too
        const float s = (run.fontSize > 0 ? run.fontSize * scale : size);
        std::size_t start = 0;
        for (;;) {
            const std::size_t nl = run.text.find('\n', start);
            lines.back().push_back({run.text.substr(start, nl == std::string::npos ? nl : nl - start), ToImColor(c), s, 0});
            if (nl == std::string::npos) break;
            lines.emplace_back();
            start = nl + 1;
        }
    }
    if (text.wrapLines && width > 0) lines = WrapLines(*_font, lines, width);
    for (auto& line : lines) {
        float w = 0, h = size;
        for (auto& p : line) {
            p.width = _font->CalcTextSizeA(p.size, FLT_MAX, 0, p.text.c_str()).x;
            w += p.width;
            h = std::max(h, p.size);
        }
        cached.lineWidth.push_back(w);
        cached.lineHeight.push_back(h * text.lineSpacing);
        cached.totalHeight += h * text.lineSpacing;
    }
    return cached;
}

void UiRenderer::DrawText(ImDrawList& list, const ui::DrawItem& item, float screenHeight) {
    auto* text = static_cast<ui::Text*>(item.graphic);
    const float scale = text->canvas() ? text->canvas()->rootCanvas()->scaleFactor() : 1.0f;
    const TextLayout& layout = LayoutOf(*text, item, scale);
    const Lines& lines = layout.lines;
    const std::vector<float>& lineWidth = layout.lineWidth;
    const std::vector<float>& lineHeight = layout.lineHeight;
    const float size = layout.size, totalHeight = layout.totalHeight;
    const float left = item.rect.min.x, top = screenHeight - item.rect.max.y;
    const float width = item.rect.width(), height = item.rect.height();
    const int a = static_cast<int>(text->alignment);
    const int column = a % 3, row = a / 3;  // upper/middle/lower x left/center/right
    float y = top + (row == 0 ? 0 : row == 1 ? (height - totalHeight) * 0.5f : height - totalHeight);
    if (item.clipped) list.PushClipRect({item.clip.min.x, screenHeight - item.clip.max.y}, {item.clip.max.x, screenHeight - item.clip.min.y}, true);
    // Lines wholly outside the clip are skipped: a long console log costs what shows of it.
    const float clipTop = item.clipped ? screenHeight - item.clip.max.y : -FLT_MAX;
    const float clipBottom = item.clipped ? screenHeight - item.clip.min.y : FLT_MAX;
    auto drawLines = [&](ImVec2 offset, const ui::Shadow* effect) {
        float lineY = y + offset.y;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lineY + lineHeight[i] >= clipTop && lineY <= clipBottom) {
                float x = left + offset.x + (column == 0 ? 0 : column == 1 ? (width - lineWidth[i]) * 0.5f : width - lineWidth[i]);
                for (const auto& p : lines[i]) {
                    ImU32 color = p.color;
                    if (effect) {
                        glm::vec4 c = effect->effectColor;
                        if (effect->useGraphicAlpha) c.a *= ImGui::ColorConvertU32ToFloat4(p.color).w;
                        color = ToImColor(c);
                    }
                    list.AddText(_font, p.size, {x, lineY}, color, p.text.c_str());
                    x += p.width;
                }
            }
            lineY += lineHeight[i];
        }
    };
    if (const auto* effect = text->gameObject().GetComponent<ui::Shadow>(); effect && effect->enabled())
        for (int i = 0; i < effect->CopyCount(); ++i) {
            const glm::vec2 d = effect->CopyOffset(i) * scale;
            drawLines({d.x, -d.y}, effect);
        }
    drawLines({0, 0}, nullptr);
    // The caret of a focused input field sits after its character count in the shown text.
    if (auto* field = text->gameObject().GetComponentInParent<ui::InputField>();
        field && field->isFocused() && field->textComponent.Get() == text) {
        const std::string shown = field->displayText();
        const std::size_t at = ui::utf8::Offset(shown, static_cast<std::size_t>(field->caretPosition()));
        const float caretX = left + (column == 0 ? 0 : column == 1 ? (width - lineWidth[0]) * 0.5f : width - lineWidth[0]) +
                             _font->CalcTextSizeA(size, FLT_MAX, 0, shown.c_str(), shown.c_str() + at).x;
        const float caretTop = top + (row == 0 ? 0 : row == 1 ? (height - size) * 0.5f : height - size);
        const bool blinkOn = static_cast<int>(ImGui::GetTime() * 2.0) % 2 == 0;
        if (blinkOn) list.AddLine({caretX, caretTop}, {caretX, caretTop + size}, ToImColor(item.color), 1.5f);
    }
    if (item.clipped) list.PopClipRect();
}

void UiRenderer::AddPacked(ImDrawList& list, const ui::Rect& icon, ImVec2 lo, ImVec2 hi, const ui::Rect& uv, unsigned color) {
    // `uv` is y up with the texture's first row on top, as for a texture of its own; within the
    // atlas the icon spans `icon`, y down.
    const glm::vec2 size = icon.max - icon.min;
    const ImVec2 uv0{icon.min.x + uv.min.x * size.x, icon.min.y + (1 - uv.max.y) * size.y};
    const ImVec2 uv1{icon.min.x + uv.max.x * size.x, icon.min.y + (1 - uv.min.y) * size.y};
    list.AddImage(ImGui::GetIO().Fonts->TexID, lo, hi, uv0, uv1, color);
}

void UiRenderer::DrawItem(ImDrawList& list, const ui::DrawItem& item, float screenHeight) {
    if (item.color.a <= 0.001f) return;
    if (dynamic_cast<ui::Text*>(item.graphic)) return DrawText(list, item, screenHeight);
    const ImVec2 lo{item.rect.min.x, screenHeight - item.rect.max.y}, hi{item.rect.max.x, screenHeight - item.rect.min.y};
    if (item.clipped) list.PushClipRect({item.clip.min.x, screenHeight - item.clip.max.y}, {item.clip.max.x, screenHeight - item.clip.min.y}, true);
    const ImU32 color = ToImColor(item.color);
    if (auto* img = dynamic_cast<ui::Image*>(item.graphic)) {
        const ui::Image::Quad quad = img->DrawnQuad();
        const float w = hi.x - lo.x, h = hi.y - lo.y;
        // ImGui's y grows downward, in the window and in the texture (whose first row is the top).
        const ImVec2 start{lo.x + w * quad.area.min.x, hi.y - h * quad.area.max.y};
        const ImVec2 end{lo.x + w * quad.area.max.x, hi.y - h * quad.area.min.y};
        const bool within = quad.uv.min.x >= 0 && quad.uv.max.x <= 1 && quad.uv.min.y >= 0 && quad.uv.max.y <= 1 &&
                            quad.uv.max.x >= 0 && quad.uv.min.x <= 1 && quad.uv.max.y >= 0 && quad.uv.min.y <= 1;
        if (auto packed = _packedIcons.find(img->sprite); within && packed != _packedIcons.end())
            AddPacked(list, packed->second, start, end, quad.uv, color);
        else if (std::uint64_t tex = img->sprite.empty() ? 0 : TextureOf(img->sprite))
            list.AddImage(reinterpret_cast<ImTextureID>(tex), start, end, {quad.uv.min.x, 1 - quad.uv.max.y},
                          {quad.uv.max.x, 1 - quad.uv.min.y}, color);
        else
            list.AddRectFilled(start, end, color);
    } else if (auto* raw = dynamic_cast<ui::RawImage*>(item.graphic)) {
        const ui::Rect& uv = raw->uvRect;
        const bool within = std::min(uv.min.x, uv.max.x) >= 0 && std::max(uv.min.x, uv.max.x) <= 1 &&
                            std::min(uv.min.y, uv.max.y) >= 0 && std::max(uv.min.y, uv.max.y) <= 1;
        if (auto packed = _packedIcons.find(raw->texture); within && packed != _packedIcons.end())
            AddPacked(list, packed->second, lo, hi, uv, color);
        else if (std::uint64_t tex = raw->texture.empty() ? 0 : TextureOf(raw->texture))
            list.AddImage(reinterpret_cast<ImTextureID>(tex), lo, hi, {raw->uvRect.min.x, 1 - raw->uvRect.max.y},
                          {raw->uvRect.max.x, 1 - raw->uvRect.min.y}, color);
        else
            list.AddRectFilled(lo, hi, color);
    }
    if (item.clipped) list.PopClipRect();
}

void UiRenderer::DrawOverlay(ImDrawList& list, const ScreenOverlay& overlay, int width, int height) {
    if (overlay.tint.a > 0) list.AddRectFilled({0, 0}, {static_cast<float>(width), static_cast<float>(height)}, ToImColor(overlay.tint));
    for (const ScreenLabel& label : overlay.labels) {
        if (label.text.empty() || label.alpha <= 0) continue;
        const float size = _settings.fontPixels;
        const ImVec2 extent = _font ? _font->CalcTextSizeA(size, 1e6f, 0, label.text.c_str()) : ImVec2(size, size);
        const ImVec2 lo{std::round(label.x - extent.x * 0.5f - 4), std::round(label.y - extent.y - 2)};
        const ImVec2 hi{lo.x + extent.x + 8, lo.y + extent.y + 2};
        const auto alpha = static_cast<int>(std::clamp(label.alpha, 0.0f, 1.0f) * 255);
        list.AddRectFilled(lo, hi, IM_COL32(0, 0, 0, alpha * 45 / 100), 3);
        list.AddText(_font, size, {lo.x + 4, lo.y + 1}, IM_COL32(255, 255, 255, alpha), label.text.c_str());
    }
}

void UiRenderer::Draw(Runtime& runtime, int width, int height, int* drawCalls, const ScreenOverlay& overlay) {
    if (!_ready) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    ImGui::NewFrame();
    DrawOverlay(*ImGui::GetBackgroundDrawList(), overlay, width, height);
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    _drawing = &runtime;
    InstallTextMetrics(runtime);
    for (const auto& item : ui::GraphicCollector::Collect(runtime)) DrawItem(list, item, static_cast<float>(height));
    // The crosshair the first-person controller asks for (while it captures the pointer), in its
    // colour and size; the settings' own when a scene has no such controller.
    bool crosshair = _settings.crosshair;
    float size = _settings.crosshairSize;
    glm::vec4 colour = _settings.crosshairColor;
    // Every player's copy carries a controller, but only the local player's is switched on; a
    // joining client finds the host's copy first.
    const voxel::FirstPersonController* body = nullptr;
    for (const auto* c : runtime.scenes().FindObjectsOfType<voxel::FirstPersonController>())
        if (!body || (c->isActiveAndEnabled() && !body->isActiveAndEnabled())) body = c;
    if (body) {
        crosshair = crosshair && body->crosshairVisible();
        size = std::max(2.0f, body->crosshairSize * static_cast<float>(height) * 0.5f);
        colour = body->crosshairColor;
    } else {
        crosshair = crosshair && runtime.Static<ui::Screen>().crosshairWithoutController;
    }
    if (crosshair) {
        const ImVec2 c{width * 0.5f, height * 0.5f};
        const float s = size;
        const ImU32 shadow = IM_COL32(0, 0, 0, 140), col = ToImColor(colour);
        for (float o : {1.0f, 0.0f}) {
            list.AddLine({c.x - s + o, c.y + o}, {c.x + s + o, c.y + o}, o ? shadow : col, 2.0f);
            list.AddLine({c.x + o, c.y - s + o}, {c.x + o, c.y + s + o}, o ? shadow : col, 2.0f);
        }
    }
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    if (drawCalls)
        for (int i = 0; i < data->CmdListsCount; ++i) *drawCalls += data->CmdLists[i]->CmdBuffer.Size;
    ImGui_ImplOpenGL3_RenderDrawData(data);
}

}  // namespace qs::client
