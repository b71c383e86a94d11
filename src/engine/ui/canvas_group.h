// Fades and switches off a whole UI subtree: alpha multiplies down the tree, interactable and
// blocksRaycasts must hold for every group above a widget, unless a group ignores its parents.
#pragma once

#include "engine/component.h"

namespace qs {
class GameObject;
}

namespace qs::ui {

class CanvasGroup : public Component {
public:
    float alpha = 1;            // 0 transparent .. 1 opaque
    bool interactable = true;   // widgets below react to input
    bool blocksRaycasts = true; // graphics below can be hit by the pointer
    bool ignoreParentGroups = false;

    struct Effect {
        float alpha = 1;
        bool interactable = true;
        bool blocksRaycasts = true;
        // Adds the effect of `group` (met further up the tree); false once the walk must stop.
        bool Combine(const CanvasGroup& group);
    };
    // What the enabled groups on `object` and above it do to it.
    static Effect Resolve(const GameObject& object);
};

}  // namespace qs::ui
