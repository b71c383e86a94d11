// Scene-tree utilities.
#pragma once

namespace qs {
class GameObject;
class Transform;
}  // namespace qs

namespace qs::game::TransformExtender {

// Destroys every child present at the call; destruction takes effect at the end of the frame.
void DestroyAllChildren(Transform& transform);
void DestroyAllChildren(GameObject& object);

}  // namespace qs::game::TransformExtender
