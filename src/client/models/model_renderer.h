// Draws every visible Renderer in the scenes: the boxes of its box model at their bones, with the
// renderer's materials (main texture and colour) times each box's tint, lit by the sun and the
// sky and torch light of the cell it stands in, and fogged like the terrain. Shadows-only
// renderers are not drawn, nor the eye's own body (its first-person arm is, by DrawViewModel).
// Before drawing, the bones of every model are posed from its object's Animator (see BonePoser),
// so what a hand holds swings with it; a dead body is lowered onto the ground under it, or sinks
// through water. Particles and effect boxes are drawn here too. Boxes are drawn instanced: one
// draw call per texture.
#pragma once

#include "client/gl/gl_program.h"
#include "client/gl/scene_light.h"
#include "client/gl/view_camera.h"
#include "client/models/bone_poser.h"
#include "client/models/box_instance.h"
#include "client/models/particle_renderer.h"
#include "client/models/view_model.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qs {
class Log;
class Runtime;
class Transform;
class Renderer;
struct ModelBox;
}

namespace qs::client {

struct RenderStats;
class IModelWorld;

class ModelRenderer {
public:
    ModelRenderer(Log& log, const std::string& assetsDir);
    ~ModelRenderer();
    ModelRenderer(const ModelRenderer&) = delete;
    ModelRenderer& operator=(const ModelRenderer&) = delete;

    bool Init();
    // `dt` seconds of game time for the poses and particles; `world` (may be null: everything in
    // full daylight, nothing to land on) lights the models and holds their ground; the models
    // under `ownBody` (the eye's own, while it lives) are left out. `overlay` boxes (the outline
    // of the block aimed at) are drawn unlit over the scene.
    void Draw(Runtime& runtime, const ViewCamera& camera, const SceneLight& light, float dt, RenderStats& stats,
              const IModelWorld* world = nullptr, const Transform* ownBody = nullptr,
              const std::vector<BoxInstance>& overlay = {});
    // The own body's arm and what it holds, in front of the eye, over everything drawn so far.
    void DrawViewModel(Runtime& runtime, const ViewCamera& camera, const SceneLight& light, float dt, RenderStats& stats,
                       const Renderer& body, const IModelWorld* world);
    // GL texture of a texture name under assets/textures ("icons/bow"); 0 when missing.
    unsigned Texture(const std::string& name);
    std::size_t particleCount() const { return _particles.count(); }
    ParticleRenderer& particles() { return _particles; }

private:
    void Batch(const Renderer* renderer, const ModelBox& box, const glm::mat4& boneWorld, const glm::vec4& lightLevels);
    void Flush(RenderStats& stats);
    glm::vec4 LightOf(const IModelWorld* world, const glm::vec3& at) const;

    Log& _log;
    std::string _texturesFolder;
    GlProgram _shader;
    unsigned _vao = 0, _vbo = 0, _instances = 0, _white = 0;
    std::unordered_map<unsigned, std::vector<BoxInstance>> _batches;  // by texture, kept between frames
    BonePoser _poser;
    ParticleRenderer _particles;
    ViewModel _viewModel;
    std::unordered_map<std::string, unsigned> _textures;  // 0 remembers a missing one
};

}  // namespace qs::client
