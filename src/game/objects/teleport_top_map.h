// Drops a marker onto the ground below it once the world has had time to grow: three seconds
// after its first frame, a ray from high above its object straight down (in the object's own
// down) finds the ground, and the child "Crouch" is moved there, raised by `heightTeleport`.
// The wait runs on the global runner, so it finishes even if the object is switched off.
#pragma once

#include "engine/component.h"
#include "engine/routine.h"

namespace qs::game {

class TeleportTopMap : public Component {
public:
    static constexpr float WAIT = 3;  // seconds of game time before the drop

    float heightTeleport = 0;    // metres above the hit where the marker lands
    float heightRaycastHit = 0;  // metres above the object where the ray starts

    void Start() override;
    // The drop itself (what the routine does after its wait); false without a hit.
    bool Drop();
};

}  // namespace qs::game
