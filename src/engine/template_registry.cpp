#include "engine/template_registry.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace qs {

void TemplateRegistry::Register(const std::string& name, Builder builder, std::uint32_t assetId) {
    auto& e = _byName[name];
    if (e.assetId) _byAsset.erase(e.assetId);
    e.builder = std::move(builder);
    e.assetId = assetId;
    if (assetId) _byAsset[assetId] = name;
}

std::uint32_t TemplateRegistry::AssetId(const std::string& name) const {
    auto it = _byName.find(name);
    return it == _byName.end() ? 0 : it->second.assetId;
}

std::string TemplateRegistry::NameOf(std::uint32_t assetId) const {
    auto it = _byAsset.find(assetId);
    return it == _byAsset.end() ? std::string() : it->second;
}

GameObject* TemplateRegistry::Instantiate(const std::string& name, Scene& scene, const glm::vec3& position,
                                          const glm::quat& rotation, Transform* parent) {
    auto it = _byName.find(name);
    if (it == _byName.end()) {
        scene.runtime().log().Error("Unknown template {}", name);
        return nullptr;
    }
    GameObject& o = scene.CreateObject(name, parent);
    o._assetId = it->second.assetId;
    o.BeginBuild();
    o.transform().SetPosition(position);
    o.transform().SetRotation(rotation);
    try {
        it->second.builder(o);
    } catch (const std::exception& e) {
        scene.runtime().log().Error("Template {} failed to build: {}", name, e.what());
        o.EndBuild();
        Destroy(&o);
        return nullptr;
    }
    o.EndBuild();
    return &o;
}

}  // namespace qs
