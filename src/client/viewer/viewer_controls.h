// The world viewer's own controls around the game's first-person controller: the body waits
// until the ground under it exists (so it never falls through a chunk not generated yet), a
// click captures the pointer for mouse look and Escape gives it back.
#pragma once

#include "engine/component.h"

namespace qs::client {

class ViewerControls : public Component {
public:
    void Update() override;
};

}  // namespace qs::client
