#include "client/window/window.h"

#include "client/window/x11_screen.h"

#include "engine/log.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace qs::client {
namespace {

// Where no Wayland connection can be made (no socket handed over, no absolute display path and
// no runtime folder to find one in), libwayland writes "XDG_RUNTIME_DIR is invalid or not set"
// to the console each time SDL tries its Wayland driver. SDL then tries its own drivers, in its
// own order, without that one; a driver the user names in SDL_VIDEODRIVER still wins.
void LeaveOutUnreachableWayland() {
    if (std::getenv("WAYLAND_SOCKET")) return;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if ((display && display[0] == '/') || (runtimeDir && runtimeDir[0] == '/')) return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "wayland") continue;
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace

std::string Window::ProbeVideoDriver() {
    LeaveOutUnreachableWayland();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return {};
    const char* d = SDL_GetCurrentVideoDriver();
    std::string driver = d ? d : "";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return driver;
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, Log& log) {
    if (settings.width <= 0 || settings.height <= 0) {
        log.Error("Window size {}x{} is not valid", settings.width, settings.height);
        return nullptr;
    }
    LeaveOutUnreachableWayland();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log.Error("Video could not start: {}", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->_log = &log;
    const char* driver = SDL_GetCurrentVideoDriver();
    w->_driver = driver ? driver : "";
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    w->_window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  settings.width, settings.height, flags);
    if (!w->_window) {
        log.Error("Window could not open: {}", SDL_GetError());
        return nullptr;
    }
    w->_context = SDL_GL_CreateContext(w->_window);
    if (!w->_context) {
        log.Error("OpenGL 3.3 core context could not be made: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->_window, w->_context);
    glewExperimental = GL_TRUE;
    GLenum glew = glewInit();
    // Under EGL (the offscreen driver) GLEW reports "no GLX display" although every core entry
    // point is loaded; what counts is that the functions we call exist.
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY) {
        log.Error("OpenGL functions could not be loaded (GLEW error {})", static_cast<int>(glew));
        return nullptr;
    }
    if (!glGenVertexArrays || !glCreateShader) {
        log.Error("OpenGL 3.3 functions are missing");
        return nullptr;
    }
    while (glGetError() != GL_NO_ERROR) {}  // glewInit may leave GL_INVALID_ENUM on core profiles
    if (SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0) != 0 && settings.vsync)
        log.Warning("Vsync is not available: {}", SDL_GetError());
    w->RefreshSize();
    if (settings.fullscreen) w->SetFullscreen(true);
    log.Info("Window {}x{} on {} ({}, {})", w->_width, w->_height, w->_driver,
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
             reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return w;
}

Window::~Window() {
    // The pointer's state belongs to SDL, not to the window: leave it as the desktop expects.
    if (_window) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (_window && !_pointerVisible) SDL_ShowCursor(SDL_ENABLE);
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// On X11 the server's answer; SDL's own may be the size it asked for and never got.
void Window::RefreshSize() {
    if (!x11::RealSize(_window, _width, _height)) SDL_GL_GetDrawableSize(_window, &_width, &_height);
}

void Window::PollEvents(const std::function<void(const SDL_Event&)>& handler) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) _closeRequested = true;
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) _closeRequested = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) RefreshSize();
            // A window that loses focus must give the pointer back to the desktop.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                _focused = false;
                if (_pointerLocked) SDL_SetRelativeMouseMode(SDL_FALSE);
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                _focused = true;
                if (_pointerLocked) SDL_SetRelativeMouseMode(SDL_TRUE);
            }
            // A minimised window that comes back maximised reports that instead of a restore.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) _minimised = true;
            if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                _minimised = false;
        }
        if (handler) handler(e);
    }
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(_window); }

void Window::SetFullscreen(bool on) {
    if (on == _fullscreen) return;
    if (on ? !x11::HasWindowManager(_window) : _ownFullscreen) {
        if (!CoverDisplay(on)) return;
    } else if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        _log->Warning("Full screen could not be {}: {}", on ? "entered" : "left", SDL_GetError());
        return;
    }
    _fullscreen = on;
    RefreshSize();
}

bool Window::CoverDisplay(bool on) {
    if (on) {
        SDL_Rect display;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(_window)), &display) != 0) {
            _log->Warning("Full screen could not be entered: {}", SDL_GetError());
            return false;
        }
        SDL_GetWindowPosition(_window, &_windowed.x, &_windowed.y);
        SDL_GetWindowSize(_window, &_windowed.w, &_windowed.h);
        SDL_SetWindowBordered(_window, SDL_FALSE);
        SDL_SetWindowPosition(_window, display.x, display.y);
        SDL_SetWindowSize(_window, display.w, display.h);
        SDL_RaiseWindow(_window);
    } else {
        SDL_SetWindowSize(_window, _windowed.w, _windowed.h);
        SDL_SetWindowPosition(_window, _windowed.x, _windowed.y);
        SDL_SetWindowBordered(_window, SDL_TRUE);
    }
    // With nobody in between, the server resizes at once: its answer is the size to draw at.
    x11::Sync(_window);
    _ownFullscreen = on;
    return true;
}

void Window::SetPointerLocked(bool locked) {
    if (locked == _pointerLocked) return;
    _pointerLocked = locked;
    // Relative mode may be refused (offscreen driver); the lock state still follows the game.
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
}

void Window::SetPointerVisible(bool visible) {
    if (visible == _pointerVisible) return;
    _pointerVisible = visible;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace qs::client
