#include "engine/app_lifecycle.h"

namespace qs {

void AppLifecycle::SetWindowState(bool focused, bool minimised) {
    const bool wasPaused = paused();
    _focused = focused;
    _minimised = minimised;
    // Both parts change together, so regaining focus while being minimised is no resume.
    if (paused() != wasPaused) pauseChanged(paused());
}

}  // namespace qs
