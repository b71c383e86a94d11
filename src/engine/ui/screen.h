// Size of the window the UI is laid out in, one per runtime (`runtime.Static<ui::Screen>()`).
// The client writes it on every resize; a headless runtime keeps the default. UI coordinates are
// screen pixels with the origin at the bottom-left corner and y pointing up, so a client that gets
// top-left pointer positions (SDL) passes `height - y`.
#pragma once

namespace qs::ui {

struct Screen {
    int width = 1280;  // pixels
    int height = 720;  // pixels
    float dpi = 96;    // dots per inch, for scalers that keep a physical size
    // Whether the client draws its crosshair where no first-person controller decides: a menu
    // scene (the lobby) says no. A controller always decides for itself.
    bool crosshairWithoutController = true;
};

}  // namespace qs::ui
