#include "engine/render/box_model.h"

#include "engine/json_float.h"
#include "engine/json_int.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace qs {
namespace {

// N numbers of float range at `key`; a model is all or nothing, so anything else fails it.
template <int N>
glm::vec<N, float> Floats(const nlohmann::json& j, const char* key, glm::vec<N, float> fallback) {
    if (!j.contains(key)) return fallback;
    const auto& a = j.at(key);
    const std::string what = std::string("\"") + key + "\" needs " + (N == 3 ? "three" : "four") + " numbers";
    if (!a.is_array() || a.size() != N) throw std::runtime_error(what);
    constexpr double LIMIT = std::numeric_limits<float>::max();
    glm::vec<N, float> v;
    for (int i = 0; i < N; ++i) {
        const auto n = JsonNumber(a[i], -LIMIT, LIMIT);
        if (!n) throw std::runtime_error(what + " of float range");
        v[i] = static_cast<float>(*n);
    }
    return v;
}
glm::vec3 Vec3(const nlohmann::json& j, const char* key, glm::vec3 fallback) { return Floats<3>(j, key, fallback); }
glm::vec4 Vec4(const nlohmann::json& j, const char* key, glm::vec4 fallback) { return Floats<4>(j, key, fallback); }

}  // namespace

int BoxModel::FindBone(const std::string& boneName) const {
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == boneName) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const BoxModel> BoxModel::FromJson(const nlohmann::json& j, std::string& error) {
    try {
        auto m = std::make_shared<BoxModel>();
        m->name = j.value("name", std::string());
        for (const auto& b : j.value("bones", nlohmann::json::array())) {
            ModelBone bone;
            bone.name = b.at("name").get<std::string>();
            // FindBone returns the first match, so a second bone of the same name could never be
            // reached.
            if (m->FindBone(bone.name) >= 0) throw std::runtime_error("bone \"" + bone.name + "\" is declared twice");
            std::string parent = b.value("parent", std::string());
            // The search sees only bones already added, and this one is added last. A parent index
            // is therefore always smaller than the bone's own, which rules out cycles and a bone
            // being its own parent.
            bone.parent = parent.empty() ? -1 : m->FindBone(parent);
            if (!parent.empty() && bone.parent < 0)
                throw std::runtime_error("bone \"" + bone.name + "\" names parent \"" + parent + "\" before it is declared");
            bone.position = Vec3(b, "position", glm::vec3(0.0f));
            bone.rotation = Vec3(b, "rotation", glm::vec3(0.0f));
            m->bones.push_back(std::move(bone));
        }
        for (const auto& b : j.value("boxes", nlohmann::json::array())) {
            ModelBox box;
            std::string bone = b.value("bone", std::string());
            box.bone = bone.empty() ? -1 : m->FindBone(bone);
            if (!bone.empty() && box.bone < 0) throw std::runtime_error("box on unknown bone \"" + bone + "\"");
            box.center = Vec3(b, "center", glm::vec3(0.0f));
            box.size = Vec3(b, "size", glm::vec3(1.0f));
            box.uv = Vec4(b, "uv", {0, 0, 1, 1});
            box.color = Vec4(b, "color", {1, 1, 1, 1});
            if (b.contains("material")) {
                // A model is all or nothing, so a bad index fails the model like any other bad field.
                const auto material = JsonWholeNumber(b.at("material"), 0, std::numeric_limits<int>::max());
                if (!material) throw std::runtime_error("\"material\" must be a whole number from 0 to 2147483647");
                box.material = static_cast<int>(*material);
            }
            m->boxes.push_back(box);
        }
        // Clears a message left from an earlier load, so an empty error goes with a returned
        // model.
        error.clear();
        return m;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace qs
