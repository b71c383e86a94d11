// The bones of a humanoid character that code asks for by role rather than by name: the
// fallback when a template's bones do not carry the names the player looks for.
#pragma once

#include "engine/component.h"

namespace qs::game {

class HumanoidRig : public Component {
public:
    Transform* rightHand = nullptr;
    Transform* chest = nullptr;
};

}  // namespace qs::game
