#include "engine/ui/shadow.h"

namespace qs::ui {

glm::vec2 Shadow::CopyOffset(int i) const {
    if (CopyCount() == 1) return effectDistance;
    // An outline: the four diagonal corners around the text.
    const glm::vec2 d = effectDistance;
    switch (i & 3) {
        case 0: return {d.x, d.y};
        case 1: return {-d.x, d.y};
        case 2: return {d.x, -d.y};
        default: return {-d.x, -d.y};
    }
}

}  // namespace qs::ui
