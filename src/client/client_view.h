// Which object the client draws the scene from and how, one per runtime
// (`runtime.Static<ClientView>()`): set by whoever builds a viewable scene (the world viewer,
// later the local player's camera). With no eye set, the client shows only the sky and the UI.
#pragma once

#include "engine/game_object.h"
#include "engine/object.h"

namespace qs::client {

struct ClientView {
    Handle<GameObject> eye;   // its world pose is the camera's
    float fieldOfView = 70;   // degrees, vertical
    float farClip = 400;      // metres
};

}  // namespace qs::client
