// The desktop window and its OpenGL 3.3 core context (SDL2 + GLEW): resizing, vsync, full
// screen, pointer lock and visibility, focus and minimising, and the event pump. One per client
// process.
#pragma once

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>

namespace qs {
class Log;
}

namespace qs::client {

struct WindowSettings {
    std::string title = "Quarrystead";
    int width = 1280;         // pixels
    int height = 720;         // pixels
    bool fullscreen = false;  // desktop full screen
    bool vsync = true;
    bool hidden = false;      // never shown (screenshots, tests, benchmarks)
};

class Window {
public:
    // SDL's video driver as it would be picked now, without opening anything: "x11", "wayland",
    // or "offscreen" when there is no display (SDL falls back to it silently).
    static std::string ProbeVideoDriver();
    static bool IsDisplayDriver(const std::string& driver) { return !driver.empty() && driver != "offscreen" && driver != "dummy"; }

    // Opens the window with a GL 3.3 core context; nothing (with a log line) when that fails.
    static std::unique_ptr<Window> Open(const WindowSettings& settings, Log& log);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hands every pending event to `handler`; a close request or SDL_QUIT sets closeRequested(),
    // focus and minimise events set focused() and minimised().
    void PollEvents(const std::function<void(const SDL_Event&)>& handler);
    void SwapBuffers();

    bool closeRequested() const { return _closeRequested; }
    void RequestClose() { _closeRequested = true; }
    int width() const { return _width; }  // drawable pixels
    int height() const { return _height; }
    bool fullscreen() const { return _fullscreen; }
    // Covers the display, and back to the size and place it had. Where no window manager runs,
    // which would act on the request, the window covers the display by itself. Either way the
    // drawable size follows the size the window really gets.
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!_fullscreen); }
    // Relative mouse mode: hidden cursor, unbounded motion for mouse look.
    void SetPointerLocked(bool locked);
    bool pointerLocked() const { return _pointerLocked; }
    // The pointer drawn over the window or not; kept apart from the lock, which hides it anyway.
    void SetPointerVisible(bool visible);
    bool pointerVisible() const { return _pointerVisible; }
    // Until the system says otherwise, a window counts as focused and not minimised.
    bool focused() const { return _focused; }
    bool minimised() const { return _minimised; }
    const std::string& videoDriver() const { return _driver; }
    SDL_Window* sdl() const { return _window; }
    SDL_GLContext glContext() const { return _context; }

private:
    Window() = default;
    void RefreshSize();
    bool CoverDisplay(bool on);  // full screen without a window manager

    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    Log* _log = nullptr;
    std::string _driver;
    int _width = 0, _height = 0;
    bool _fullscreen = false;
    bool _ownFullscreen = false;     // covering the display by itself
    SDL_Rect _windowed{0, 0, 0, 0};  // where it was before it covered the display
    bool _pointerLocked = false;
    bool _pointerVisible = true;
    bool _focused = true;
    bool _minimised = false;
    bool _closeRequested = false;
};

}  // namespace qs::client
