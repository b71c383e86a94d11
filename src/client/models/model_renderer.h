// Draws every visible Renderer in the scenes: the boxes of its box model at their bones, with the
// renderer's materials (main texture and colour) times each box's tint, sun-lit and fogged like
// the terrain. Shadows-only renderers are not drawn. Before drawing, the bones are posed from
// each object's Animator (see BonePoser). Particle bursts are drawn here too. Boxes are drawn
// instanced: one draw call per texture.
#pragma once

#include "client/models/bone_poser.h"
#include "client/models/box_instance.h"
#include "client/gl/daylight.h"
#include "client/gl/gl_program.h"
#include "client/models/particle_renderer.h"
#include "client/gl/view_camera.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qs {
class Log;
class Runtime;
}

namespace qs::client {

struct RenderStats;

class ModelRenderer {
public:
    ModelRenderer(Log& log, const std::string& assetsDir);
    ~ModelRenderer();
    ModelRenderer(const ModelRenderer&) = delete;
    ModelRenderer& operator=(const ModelRenderer&) = delete;

    bool Init();
    // `fogEnd` in metres (fog starts at 55 % of it), `dt` seconds of game time for the poses.
    void Draw(Runtime& runtime, const ViewCamera& camera, const Daylight& light, float fogEnd, float dt,
              RenderStats& stats);
    // GL texture of a texture name under assets/textures ("icons/bow"); 0 when missing.
    unsigned Texture(const std::string& name);
    std::size_t particleCount() const { return _particles.count(); }

private:
    Log& _log;
    std::string _texturesFolder;
    GlProgram _shader;
    unsigned _vao = 0, _vbo = 0, _instances = 0, _white = 0;
    std::unordered_map<unsigned, std::vector<BoxInstance>> _batches;  // by texture, kept between frames
    BonePoser _poser;
    ParticleRenderer _particles;
    std::unordered_map<std::string, unsigned> _textures;  // 0 remembers a missing one
};

}  // namespace qs::client
