/*
 * Replaces a renderer's shared materials with its own copies on first request, and lays out the
 * model's bones as objects below its transform.
 */
#include "engine/render/renderer.h"

#include "engine/game_object.h"
#include "engine/scene.h"

namespace qs {

const std::vector<MaterialRef>& Renderer::materials() {
    if (!_ownMaterials) {
        for (auto& m : sharedMaterials) m = m ? std::make_shared<Material>(*m) : std::make_shared<Material>();
        _ownMaterials = true;
    }
    return sharedMaterials;
}

Material& Renderer::material() {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::make_shared<Material>());
    return *materials().front();
}

void Renderer::BuildBones() {
    if (!model) return;
    std::vector<Transform*> made(model->bones.size(), nullptr);
    for (std::size_t i = 0; i < model->bones.size(); ++i) {
        const ModelBone& b = model->bones[i];
        // A parent must precede its children in the bone list, since made[] is filled in order; a
        // negative parent means the renderer's own transform.
        Transform* parent = b.parent >= 0 ? made[b.parent] : &transform();
        // Searching first lets a repeated call re-pose existing bones instead of adding
        // duplicates.
        Transform* t = parent->Find(b.name);
        if (!t) t = &gameObject().scene().CreateObject(b.name, parent).transform();
        t->SetLocalPosition(b.position);
        t->SetLocalEulerAngles(b.rotation);
        made[i] = t;
    }
}

Transform* Renderer::bone(const std::string& name) const { return transform().FindDeep(name); }

}  // namespace qs
