#include "engine/ui/canvas_group.h"

#include "engine/game_object.h"

#include <algorithm>

namespace qs::ui {

bool CanvasGroup::Effect::Combine(const CanvasGroup& group) {
    alpha *= std::clamp(group.alpha, 0.0f, 1.0f);
    interactable = interactable && group.interactable;
    blocksRaycasts = blocksRaycasts && group.blocksRaycasts;
    return !group.ignoreParentGroups;
}

CanvasGroup::Effect CanvasGroup::Resolve(const GameObject& object) {
    Effect effect;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool goOn = true;
        for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
            if (g->enabled()) goOn = effect.Combine(*g) && goOn;
        if (!goOn) break;
    }
    return effect;
}

}  // namespace qs::ui
