// Named object templates: a builder assembles an object (components, children, tunables from
// content). Networked templates also carry a stable asset id, by which peers spawn them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace qs {

class GameObject;
class Scene;
class Transform;

class TemplateRegistry {
public:
    using Builder = std::function<void(GameObject&)>;

    // `assetId` 0 means not networked. Registering a name again replaces its builder.
    void Register(const std::string& name, Builder builder, std::uint32_t assetId = 0);
    bool Has(const std::string& name) const { return _byName.count(name) != 0; }
    std::uint32_t AssetId(const std::string& name) const;
    // Empty when no template has that id.
    std::string NameOf(std::uint32_t assetId) const;
    // Every networked template, by ascending asset id: f(assetId, name).
    template <class F>
    void ForEachNetworked(F&& f) const {
        for (const auto& [id, name] : _byAsset) f(id, name);
    }

    // Builds a copy in `scene` (or under `parent`, in the parent's scene) at the given pose.
    // Null, with an error line, when the name is unknown.
    GameObject* Instantiate(const std::string& name, Scene& scene, const glm::vec3& position = {},
                            const glm::quat& rotation = {1, 0, 0, 0}, Transform* parent = nullptr);

private:
    struct Entry {
        Builder builder;
        std::uint32_t assetId = 0;
    };
    std::map<std::string, Entry> _byName;
    std::map<std::uint32_t, std::string> _byAsset;
};

}  // namespace qs
