/*
 * Draws box models and particles as instances of one unit cube. For each visible renderer with a
 * model, Draw poses the bones, turns the boxes into BoxInstances in the batch of their texture,
 * and restores the bones; particles join the batch of the white texture. After that each filled
 * batch is uploaded and drawn with one call. Init must succeed first, since it makes the shader,
 * the buffers and the white texture, and both it and the destructor need a current GL context.
 */
#include "client/models/model_renderer.h"

#include "client/gl/pixel_texture.h"

#include "client/gl/image.h"
#include "client/models/particle_renderer.h"
#include "client/terrain/terrain_renderer.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

namespace qs::client {
namespace {

// The normal goes through the full matrix without an inverse transpose: a box's scale runs along
// its own axes, where the cube's normals lie, so it changes only their length and normalize undoes
// that.
const char* MODEL_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in mat4 iModel;  // per box: 3..6
layout(location = 7) in vec4 iUVRect;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform float uFogStart, uFogEnd;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out float vFog;
void main() {
    vec4 world = iModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
    vNormal = normalize(mat3(iModel) * aNormal);
    vUV = iUVRect.xy + aUV * iUVRect.zw;
    vColor = iColor;
    vFog = clamp((length(world.xyz - uEye) - uFogStart) / max(uFogEnd - uFogStart, 1.0), 0.0, 1.0);
}
)";

// v is flipped because textures are uploaded top row first, so uv rectangles count from the
// picture's bottom. The fog factor is squared to hold it back near its start: halfway through the
// fog range the colour is 25% fog. Nearly clear pixels are discarded so they write no depth and
// hide nothing behind them.
const char* MODEL_FS = R"(#version 330 core
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in float vFog;
uniform sampler2D uTexture;
uniform vec3 uSunDir, uSunColor, uFogColor;
uniform float uSunlight, uAmbient;
out vec4 outColor;
void main() {
    vec4 c = texture(uTexture, vec2(vUV.x, 1.0 - vUV.y)) * vColor;
    if (c.a < 0.05) discard;
    // Bright and readable: a strong ambient term keeps shaded sides colourful.
    float direct = max(dot(normalize(vNormal), uSunDir), 0.0);
    vec3 light = vec3(uAmbient + 0.25) + uSunColor * direct * uSunlight * 0.6;
    outColor = vec4(mix(c.rgb * light, uFogColor, vFog * vFog), c.a);
}
)";

// Init's attribute offsets 12 and 24 count on this order of eight packed floats.
struct CubeVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// A unit cube centred on the origin, each face with the whole texture rectangle, outward faces
// clockwise for the left-handed view.
std::vector<CubeVertex> Cube() {
    std::vector<CubeVertex> out;
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& f : n) {
        glm::vec3 normal(f[0], f[1], f[2]);
        // A top or bottom face needs another up vector, because the cross product of parallel
        // vectors is zero.
        glm::vec3 up = std::abs(normal.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        glm::vec3 right = glm::cross(up, normal);  // makes the order below counter-clockwise from outside
        glm::vec3 c[4] = {(normal - right - up) * 0.5f, (normal + right - up) * 0.5f, (normal + right + up) * 0.5f,
                          (normal - right + up) * 0.5f};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Two triangles a face make 36 vertices in all, the count Draw passes to GL. The winding
        // is counter-clockwise in right-handed terms and mirrored by the left-handed view, hence
        // GL_CW in Draw.
        for (int i : {0, 1, 2, 2, 3, 0}) out.push_back({c[i].x, c[i].y, c[i].z, normal.x, normal.y, normal.z, uv[i][0], uv[i][1]});
    }
    return out;
}

glm::mat4 WorldMatrix(const Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation()) * glm::scale(glm::mat4(1.0f), t.lossyScale());
}

}  // namespace

ModelRenderer::ModelRenderer(Log& log, const std::string& assetsDir) : _log(log), _texturesFolder(assetsDir + "/textures") {}

ModelRenderer::~ModelRenderer() {
    for (auto& [n, t] : _textures)
        if (t) glDeleteTextures(1, &t);
    if (_white) glDeleteTextures(1, &_white);
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_instances) glDeleteBuffers(1, &_instances);
    if (_vao) glDeleteVertexArrays(1, &_vao);
}

bool ModelRenderer::Init() {
    if (!_shader.Build("model", MODEL_VS, MODEL_FS, _log)) return false;
    const auto cube = Cube();
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cube.size() * sizeof(CubeVertex)), cube.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(CubeVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(CubeVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(CubeVertex), reinterpret_cast<void*>(24));
    glGenBuffers(1, &_instances);
    // Attribute pointers record the buffer bound at that moment, so the cube's were set before
    // this one is bound.
    glBindBuffer(GL_ARRAY_BUFFER, _instances);
    for (int i = 0; i < 6; ++i) {  // the matrix's four columns, then the uv rectangle and colour
        glEnableVertexAttribArray(3 + i);
        // Offsets step by one vec4, which relies on BoxInstance holding model, uvRect and color in
        // that order.
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(BoxInstance), reinterpret_cast<void*>(sizeof(glm::vec4) * i));
        glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
    // Boxes without a texture sample this white pixel, so their colour passes unchanged through
    // the same shader.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

unsigned ModelRenderer::Texture(const std::string& name) {
    // Refused names return 0 without a log line or a cache entry.
    if (!IsSafeAssetName(name, true)) return 0;
    if (auto it = _textures.find(name); it != _textures.end()) return it->second;
    // A missing file is remembered as 0, so it is reported once.
    return _textures[name] = LoadPixelTexture(_texturesFolder, name, _log, "Texture");
}

void ModelRenderer::Draw(Runtime& runtime, const ViewCamera& camera, const Daylight& light, float fogEnd, float dt,
                         RenderStats& stats) {
    if (!_vao) return;
    _shader.Use();
    SetSceneLight(_shader, camera.ViewProjection(), camera.position, light, fogEnd);
    _shader.Set("uTexture", 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The lists are emptied but their keys stay, which is why the drawing loop skips empty ones.
    for (auto& [tex, list] : _batches) list.clear();
    for (Renderer* r : runtime.scenes().FindObjectsOfType<Renderer>()) {
        if (!r->isVisible() || !r->model) continue;
        // The bone matrices below must be taken before Restore takes the pose off again.
        _poser.Pose(*r, dt);
        const BoxModel& m = *r->model;
        std::vector<const Transform*> bones(m.bones.size(), nullptr);
        // A bone not found stays null, and its boxes follow the renderer's own transform.
        for (std::size_t i = 0; i < m.bones.size(); ++i) bones[i] = r->transform().FindDeep(m.bones[i].name);
        const glm::mat4 own = WorldMatrix(r->transform());
        for (const ModelBox& box : m.boxes) {
            const Transform* bone = box.bone >= 0 && box.bone < static_cast<int>(bones.size()) ? bones[box.bone] : nullptr;
            const glm::mat4 base = bone ? WorldMatrix(*bone) : own;
            BoxInstance instance;
            // The box is sized and placed in its bone's space, then carried into the world: size 2
            // at centre 1 spans 0 to 2 on that axis.
            instance.model = base * glm::translate(glm::mat4(1.0f), box.center) * glm::scale(glm::mat4(1.0f), box.size);
            instance.uvRect = box.uv;
            instance.color = box.color;
            unsigned tex = _white;
            const auto& materials = r->sharedMaterials;
            if (box.material >= 0 && box.material < static_cast<int>(materials.size()) && materials[box.material]) {
                const Material& mat = *materials[box.material];
                instance.color *= mat.color;
                // A texture that fails to load gives 0, and the box keeps the white one with its
                // colour.
                if (unsigned t = mat.mainTexture.empty() ? 0 : Texture(mat.mainTexture)) tex = t;
            }
            _batches[tex].push_back(instance);
        }
        _poser.Restore(*r);
    }
    _poser.Forget();
    _particles.Simulate(runtime, dt);
    _particles.Collect(_batches[_white]);

    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _instances);
    for (const auto& [tex, list] : _batches) {
        if (list.empty()) continue;
        glBindTexture(GL_TEXTURE_2D, tex);
        // Orphaned each time, so the driver need not wait for the previous batch's draw.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(BoxInstance)), list.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 36, static_cast<GLsizei>(list.size()));
        ++stats.drawCalls;
        // A cube has 12 triangles, so 50 boxes add 600.
        stats.triangles += 12 * list.size();
    }
    glBindVertexArray(0);
    // Depth test, culling and GL_CW stay set for whatever draws next.
    glDisable(GL_BLEND);
}

}  // namespace qs::client
