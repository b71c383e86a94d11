// What only the X server can say about a window: its real size (SDL believes a size it asked for
// before the server has granted it), and whether a window manager runs (without one, nobody acts
// on a request for full screen, so the window has to cover the screen by itself).
#pragma once

#include <SDL2/SDL.h>

namespace qs::client::x11 {

// False where the window is not an X11 window.
bool RealSize(SDL_Window* window, int& width, int& height);
// True where the window is not an X11 window: there, the system's own full screen is used.
bool HasWindowManager(SDL_Window* window);
// Waits until the X server has acted on every request made so far (a move, a resize).
void Sync(SDL_Window* window);

}  // namespace qs::client::x11
