#include "game/startup/transform_extender.h"

#include "engine/game_object.h"

namespace qs::game::TransformExtender {

void DestroyAllChildren(Transform& transform) {
    // Children stay in place until the end of the frame, so the count does not shrink here.
    for (int i = 0; i < transform.childCount(); ++i) Destroy(&transform.GetChild(i)->gameObject());
}

void DestroyAllChildren(GameObject& object) { DestroyAllChildren(object.transform()); }

}  // namespace qs::game::TransformExtender
