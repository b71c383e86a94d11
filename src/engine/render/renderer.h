// Draws a box model with materials at its object, as state for the client. Materials are shared
// (`sharedMaterials`) until code asks for `material()`, which gives this renderer its own copy so
// a change (a flash colour, an icon texture) touches no other object.
#pragma once

#include "engine/component.h"
#include "engine/render/box_model.h"
#include "engine/render/material.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qs {

enum class ShadowCastingMode : std::uint8_t { Off, On, ShadowsOnly };

class Renderer : public Component {
public:
    std::shared_ptr<const BoxModel> model;
    std::vector<MaterialRef> sharedMaterials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;

    // The first material, copied for this renderer on first use (made when there is none).
    Material& material();
    // Every material, each copied for this renderer on first use.
    const std::vector<MaterialRef>& materials();
    // Drawn at all: enabled, on an active object, and not in shadows-only mode.
    bool isVisible() const { return isActiveAndEnabled() && shadowCastingMode != ShadowCastingMode::ShadowsOnly; }

    // Makes (or finds) a child object per bone of the model, posed as the model says, so the
    // game can attach things to bones and the client can draw boxes where the bones are.
    void BuildBones();
    Transform* bone(const std::string& name) const;

private:
    bool _ownMaterials = false;
};

}  // namespace qs
