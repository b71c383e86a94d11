// Looks up the camera's anchor ("CameraRotationAnchor") on its first frame and keeps it; what
// reacts to obstacles between the camera and its target builds on it.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace qs {
class GameObject;
}

namespace qs::game {

class ObseticlesReact : public Component {
public:
    static constexpr const char* CAMERA_ANCHOR = "CameraRotationAnchor";

    Handle<GameObject> target;  // what the camera looks at
    Handle<GameObject> camera;  // found on the first frame

    void Start() override;
};

}  // namespace qs::game
