// A view into the world for the client to draw: what it clears to, how far it sees, and the rays
// the game casts through it (the crosshair ray is ViewportPointToRay(0.5, 0.5)).
#pragma once

#include "engine/component.h"
#include "engine/render/material.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace qs {

class Runtime;

enum class CameraClearFlags : std::uint8_t { Skybox, SolidColor, Depth, Nothing };

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0, 0, 1};  // unit length
};

class Camera : public Component {
public:
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    float fieldOfView = 60.0f;     // vertical, degrees
    float nearClipPlane = 0.3f;    // units
    float farClipPlane = 1000.0f;  // units
    float aspect = 16.0f / 9.0f;   // width over height; the client keeps it in step with the window
    int depth = 0;                 // draw order among cameras, lowest first

    // The enabled camera on an active object tagged "MainCamera" (lowest depth first), or none.
    static Camera* Main(Runtime& runtime);

    // `viewport` runs from (0, 0) bottom left to (1, 1) top right.
    Ray ViewportPointToRay(const glm::vec2& viewport) const;
};

}  // namespace qs
