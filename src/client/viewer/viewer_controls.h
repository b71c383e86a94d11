// The world viewer's own control around the game's first-person controller: the body waits
// until the ground under it exists, so it never falls through a chunk not generated yet.
#pragma once

#include "engine/component.h"

namespace qs::client {

class ViewerControls : public Component {
public:
    void Update() override;
};

}  // namespace qs::client
