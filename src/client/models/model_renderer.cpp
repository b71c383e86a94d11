#include "client/models/model_renderer.h"

#include "client/gl/pixel_texture.h"

#include "client/gl/image.h"
#include "client/models/model_world.h"
#include "client/models/particle_renderer.h"
#include "client/terrain/terrain_renderer.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

namespace qs::client {
namespace {

const char* MODEL_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in mat4 iModel;  // per box: 3..6
layout(location = 7) in vec4 iUVRect;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iLight;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform float uFogStart, uFogEnd;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUV;
out vec4 vColor;
out vec4 vLevels;
out float vFog;
void main() {
    vec4 world = iModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
    vNormal = normalize(mat3(iModel) * aNormal);
    vWorld = world.xyz;
    vUV = iUVRect.xy + aUV * iUVRect.zw;
    vColor = iColor;
    vLevels = iLight;
    vFog = clamp((length(world.xyz - uEye) - uFogStart) / max(uFogEnd - uFogStart, 1.0), 0.0, 1.0);
}
)";

const char* MODEL_FS = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUV;
in vec4 vColor;
in vec4 vLevels;
in float vFog;
uniform sampler2D uTexture;
uniform vec3 uSunDir, uSunColor, uFogColor, uSkyLight, uTorchColor;
uniform float uSunlight, uAmbient;
uniform vec4 uFlashPos[4];
uniform vec3 uFlashColor[4];
uniform int uFlashCount;
out vec4 outColor;
void main() {
    vec4 c = texture(uTexture, vec2(vUV.x, 1.0 - vUV.y)) * vColor;
    if (c.a < 0.05) discard;
    if (vLevels.z > 0.5) {  // an overlay: its own colour
        outColor = c;
        return;
    }
    // Bright and readable: a strong ambient term keeps shaded sides colourful, and light thrown
    // back by the ground keeps an underside from going black.
    vec3 n = normalize(vNormal);
    float sky = vLevels.x, block = vLevels.y;
    float hemisphere = mix(0.6, 1.0, n.y * 0.5 + 0.5);
    float direct = max(dot(n, uSunDir), 0.0) * smoothstep(0.8, 1.0, sky);
    vec3 day = uSkyLight * ((uAmbient + 0.25) * hemisphere) + uSunColor * direct * uSunlight * 0.6;
    vec3 light = day * pow(sky, 1.4) + uTorchColor * pow(block, 1.6) * 1.1 + vec3(0.03);
    for (int i = 0; i < uFlashCount; ++i) {
        vec3 d = uFlashPos[i].xyz - vWorld;
        float reach = max(0.0, 1.0 - length(d) / uFlashPos[i].w);
        light += uFlashColor[i] * reach * reach;
    }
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
    glBindBuffer(GL_ARRAY_BUFFER, _instances);
    for (int i = 0; i < 7; ++i) {  // the matrix's four columns, then the uv rectangle, colour and light
        glEnableVertexAttribArray(3 + i);
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(BoxInstance), reinterpret_cast<void*>(sizeof(glm::vec4) * i));
        glVertexAttribDivisor(3 + i, 1);
    }
    glBindVertexArray(0);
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

glm::vec4 ModelRenderer::LightOf(const IModelWorld* world, const glm::vec3& at) const {
    if (!world) return {1, 0, 0, 0};
    // The cell it stands in, or the one above when that is a wall it sinks into.
    LightLevels l = world->LightAt(at);
    const LightLevels above = world->LightAt(at + glm::vec3(0, 1, 0));
    l.sky = std::max(l.sky, above.sky);
    l.block = std::max(l.block, above.block);
    return {l.sky / 15.0f, l.block / 15.0f, 0, 0};
}

void ModelRenderer::Batch(const Renderer* r, const ModelBox& box, const glm::mat4& boneWorld, const glm::vec4& light) {
    BoxInstance instance;
    instance.model = boneWorld * glm::translate(glm::mat4(1.0f), box.center) * glm::scale(glm::mat4(1.0f), box.size);
    instance.uvRect = box.uv;
    instance.color = box.color;
    instance.light = light;
    unsigned tex = _white;
    if (r) {
        const auto& materials = r->sharedMaterials;
        if (box.material >= 0 && box.material < static_cast<int>(materials.size()) && materials[box.material]) {
            const Material& mat = *materials[box.material];
            instance.color *= mat.color;
            if (unsigned t = mat.mainTexture.empty() ? 0 : Texture(mat.mainTexture)) tex = t;
        }
    }
    _batches[tex].push_back(instance);
}

void ModelRenderer::Flush(RenderStats& stats) {
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _instances);
    for (auto& [tex, list] : _batches) {
        if (list.empty()) continue;
        glBindTexture(GL_TEXTURE_2D, tex);
        // Orphaned each time, so the driver need not wait for the previous batch's draw.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(BoxInstance)), list.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 36, static_cast<GLsizei>(list.size()));
        ++stats.drawCalls;
        stats.triangles += 12 * list.size();
        list.clear();
    }
    glBindVertexArray(0);
}

void ModelRenderer::Draw(Runtime& runtime, const ViewCamera& camera, const SceneLight& light, float dt, RenderStats& stats,
                         const IModelWorld* world, const Transform* ownBody, const std::vector<BoxInstance>& overlay) {
    if (!_vao) return;
    _shader.Use();
    SetSceneLight(_shader, camera.ViewProjection(), camera.position, light);
    _shader.Set("uTexture", 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (auto& [tex, list] : _batches) list.clear();
    std::vector<Renderer*> drawn;
    for (Renderer* r : runtime.scenes().FindObjectsOfType<Renderer>()) {
        if (!r->isVisible() || !r->model) continue;
        if (ownBody && r->transform().root() == ownBody) continue;
        drawn.push_back(r);
    }
    // Every model is posed before any is drawn, so what a hand holds follows the hand.
    for (Renderer* r : drawn) _poser.Pose(*r, dt);
    // A body that lies dead comes down onto what is under it, and all it carries with it.
    std::unordered_map<const Transform*, float> drops;
    for (Renderer* r : drawn) {
        if (_poser.DeathOf(*r) < 0 || r->transform().root() != &r->transform()) continue;
        float lowest = 1e9f;
        for (const ModelBox& box : r->model->boxes) {
            const Transform* bone = box.bone >= 0 && box.bone < static_cast<int>(r->model->bones.size())
                                        ? r->transform().FindDeep(r->model->bones[box.bone].name)
                                        : nullptr;
            const glm::mat4 m = (bone ? WorldMatrix(*bone) : WorldMatrix(r->transform())) *
                                glm::translate(glm::mat4(1.0f), box.center) * glm::scale(glm::mat4(1.0f), box.size);
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec4 p = m * glm::vec4(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f, 1);
                lowest = std::min(lowest, p.y);
            }
        }
        float toGround = 0;
        bool water = false;
        if (world && lowest < 1e8f) {
            // Down from the lowest point to the first solid cell, at most a few metres of fall.
            const glm::vec3 at(r->transform().position().x, lowest, r->transform().position().z);
            float ground = std::floor(lowest);
            for (int k = 0; k < 48 && !world->IsSolidAt({at.x, ground - 0.5f, at.z}); ++k) {
                water = water || world->IsWaterAt({at.x, ground - 0.5f, at.z});
                ground -= 1;
            }
            toGround = lowest - ground;
        }
        drops[&r->transform()] = _poser.Settle(*r, toGround, water, dt);
    }
    for (Renderer* r : drawn) {
        const BoxModel& m = *r->model;
        const Transform* root = r->transform().root();
        const auto drop = drops.find(root);
        const glm::mat4 lower = drop == drops.end() ? glm::mat4(1.0f) : glm::translate(glm::mat4(1.0f), {0, -drop->second, 0});
        const glm::vec4 levels = LightOf(world, root->position() + glm::vec3(0, 0.9f - (drop == drops.end() ? 0 : drop->second), 0));
        std::vector<const Transform*> bones(m.bones.size(), nullptr);
        for (std::size_t i = 0; i < m.bones.size(); ++i) bones[i] = r->transform().FindDeep(m.bones[i].name);
        const glm::mat4 own = lower * WorldMatrix(r->transform());
        for (const ModelBox& box : m.boxes) {
            const Transform* bone = box.bone >= 0 && box.bone < static_cast<int>(bones.size()) ? bones[box.bone] : nullptr;
            Batch(r, box, bone ? lower * WorldMatrix(*bone) : own, levels);
        }
    }
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) _poser.Restore(**it);
    _poser.Forget();
    _particles.Simulate(runtime, dt, world);
    std::vector<BoxInstance> smoke;
    _particles.Collect(_batches[_white], smoke);
    Flush(stats);
    if (!smoke.empty()) {
        // Seen through, so it hides nothing behind it.
        glDepthMask(GL_FALSE);
        _batches[_white] = std::move(smoke);
        Flush(stats);
        glDepthMask(GL_TRUE);
    }
    if (!overlay.empty()) {
        // Over the terrain it outlines, never hidden by the faces it lies on.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -4.0f);
        _batches[_white] = overlay;
        Flush(stats);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    glDisable(GL_BLEND);
}

void ModelRenderer::DrawViewModel(Runtime& runtime, const ViewCamera& camera, const SceneLight& light, float dt,
                                  RenderStats& stats, const Renderer& body, const IModelWorld* world) {
    if (!_vao) return;
    // A view of its own: a nearer near plane and a fresh depth range, so the arm never enters a
    // wall the eye stands against.
    ViewCamera near = camera;
    near.nearClip = 0.02f;
    near.farClip = 10.0f;
    near.fieldOfView = 65.0f;
    for (auto& [tex, list] : _batches) list.clear();
    const glm::vec4 levels = LightOf(world, camera.position - glm::vec3(0, 0.5f, 0));
    _viewModel.Collect(runtime, body, camera, dt, [&](const Renderer* r, const ModelBox& box, const glm::mat4& world) {
        Batch(r, box, world, levels);
    });
    bool any = false;
    for (const auto& [tex, list] : _batches) any = any || !list.empty();
    if (!any) return;
    glClear(GL_DEPTH_BUFFER_BIT);
    _shader.Use();
    SceneLight unfogged = light;  // an arm's length is never in the fog
    unfogged.fogStart = unfogged.fogEnd = 1e6f;
    SetSceneLight(_shader, near.ViewProjection(), camera.position, unfogged);
    _shader.Set("uTexture", 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Flush(stats);
    glDisable(GL_BLEND);
}

}  // namespace qs::client
