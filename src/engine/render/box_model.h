// A model from content: named bones in a tree and textured boxes fixed to them. The client draws
// the boxes; the game attaches things to bones by name (a weapon to "Biped R Hand").
#pragma once

#include "engine/render/material.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qs {

struct ModelBone {
    std::string name;
    int parent = -1;                 // index of the parent bone; -1 for the root's children
    glm::vec3 position{0.0f};        // units, relative to the parent
    glm::vec3 rotation{0.0f};        // Euler degrees, relative to the parent
};

struct ModelBox {
    int bone = -1;                   // bone it moves with; -1: the model's own origin
    glm::vec3 center{0.0f};          // units, in the bone's frame
    glm::vec3 size{1.0f};            // units
    glm::vec4 uv{0, 0, 1, 1};        // texture rectangle (x, y, width, height, 0..1)
    Color color{1, 1, 1, 1};         // tint
    int material = 0;                // index into the renderer's materials
};

class BoxModel {
public:
    std::string name;
    std::vector<ModelBone> bones;    // parents come before their children
    std::vector<ModelBox> boxes;

    int FindBone(const std::string& boneName) const;
    static std::shared_ptr<const BoxModel> FromJson(const nlohmann::json& j, std::string& error);
};

}  // namespace qs
