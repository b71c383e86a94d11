#include "client/terrain/terrain_renderer.h"

#include "engine/log.h"
#include "voxel/content_catalogue.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace qs::client {
namespace {

constexpr int MAX_QUADS_PER_CHUNK = voxel::CHUNK_VOLUME * 6;

const char* TERRAIN_VS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in float aLayer;
layout(location = 3) in vec2 aNormalOcclusion;
layout(location = 4) in vec4 aTint;
layout(location = 5) in float aCrack;
uniform mat4 uViewProj;
uniform vec3 uChunkOrigin, uEye, uSunDir, uSunColor;
uniform float uSunlight, uAmbient, uFogStart, uFogEnd;
out vec3 vUV;
out vec3 vLight;
out vec4 vTint;
out float vFog;
flat out float vCrack;
const vec3 NORMALS[7] = vec3[7](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0),
                                vec3(0, 0, 1), vec3(0, 0, -1), vec3(0, 1, 0));
const float FACE_SHADE[7] = float[7](0.8, 0.8, 1.0, 0.55, 0.7, 0.7, 0.9);
void main() {
    vec3 world = aPos + uChunkOrigin;
    gl_Position = uViewProj * vec4(world, 1.0);
    int n = int(aNormalOcclusion.x + 0.5);
    float direct = n == 6 ? max(uSunDir.y, 0.0) * 0.7 + 0.3 : max(dot(NORMALS[n], uSunDir), 0.0);
    float occlusion = 0.45 + aNormalOcclusion.y / 3.0 * 0.55;
    vLight = (vec3(uAmbient * FACE_SHADE[n]) + uSunColor * (direct * uSunlight * 0.65)) * occlusion;
    vUV = vec3(aUV / 16.0, aLayer);
    vTint = aTint;
    vCrack = aCrack;
    vFog = clamp((length(world - uEye) - uFogStart) / max(uFogEnd - uFogStart, 1.0), 0.0, 1.0);
}
)";

const char* TERRAIN_FS = R"(#version 330 core
in vec3 vUV;
in vec3 vLight;
in vec4 vTint;
in float vFog;
flat in float vCrack;
uniform sampler2DArray uTiles;
uniform vec3 uFogColor;
uniform float uAlphaCut;
out vec4 outColor;
vec2 Hash2(vec2 p) {
    p = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
    return fract(sin(p) * 43758.5453);
}
// Cracks of a damaged block: the edges of a cell pattern over the tile, in the tiles' own
// sixteenth-of-a-tile pixels, more cells and wider edges at each stage.
float Crack(vec2 uv, float stage) {
    vec2 g = (floor(fract(uv) * 16.0) + 0.5) / 16.0 * (1.0 + stage);
    vec2 i = floor(g), f = fract(g);
    float d1 = 8.0, d2 = 8.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            vec2 r = vec2(x, y) + Hash2(i + vec2(x, y)) - f;
            float d = dot(r, r);
            if (d < d1) { d2 = d1; d1 = d; } else if (d < d2) { d2 = d; }
        }
    return sqrt(d2) - sqrt(d1) < 0.08 + 0.05 * stage ? 1.0 : 0.0;
}
void main() {
    vec4 c = texture(uTiles, vUV) * vTint;
    if (c.a < uAlphaCut) discard;
    if (vCrack > 0.5) c.rgb *= 1.0 - 0.6 * Crack(vUV.xy, vCrack);
    vec3 lit = c.rgb * vLight;
    outColor = vec4(mix(lit, uFogColor, vFog * vFog), uAlphaCut > 0.1 ? 1.0 : c.a);
}
)";

// One triangle over the whole screen; each pixel finds its view ray and takes the gradient.
const char* SKY_VS = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 0.999, 1.0);
}
)";

const char* SKY_FS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith, uHorizon, uSunDir, uSunColor, uEye;
uniform float uSunlight;
out vec4 outColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = clamp(dir.y, -1.0, 1.0);
    vec3 sky = mix(uHorizon, uZenith, pow(max(up, 0.0), 0.55));
    if (up < 0.0) sky = mix(uHorizon, uHorizon * 0.8, min(-up * 4.0, 1.0));
    float sun = dot(dir, uSunDir);
    sky += uSunColor * (smoothstep(0.9985, 0.9993, sun) * 1.5 + pow(max(sun, 0.0), 64.0) * 0.25) * max(uSunlight, 0.15);
    outColor = vec4(sky, 1.0);
}
)";

struct Frustum {
    std::array<glm::vec4, 6> planes;
    explicit Frustum(const glm::mat4& m) {
        for (int i = 0; i < 3; ++i) {
            planes[i * 2] = glm::vec4(m[0][3] + m[0][i], m[1][3] + m[1][i], m[2][3] + m[2][i], m[3][3] + m[3][i]);
            planes[i * 2 + 1] = glm::vec4(m[0][3] - m[0][i], m[1][3] - m[1][i], m[2][3] - m[2][i], m[3][3] - m[3][i]);
        }
    }
    bool SeesBox(const glm::vec3& lo, const glm::vec3& hi) const {
        for (const auto& p : planes) {
            glm::vec3 v(p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z);
            if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
        }
        return true;
    }
};

glm::vec3 Origin(const voxel::ChunkCoord& c) {
    return {static_cast<float>(c.x * 16), static_cast<float>(c.y * 16), static_cast<float>(c.z * 16)};
}

}  // namespace

TerrainRenderer::TerrainRenderer(ITerrainSource& source, TerrainSettings settings, Log& log, const std::string& assetsDir)
    : _source(source), _settings(std::move(settings)), _log(log), _assetsDir(assetsDir) {
    if (_settings.texturesFolder.empty()) _settings.texturesFolder = _assetsDir + "/textures/blocks";
    _atlas.LoadFolder(_settings.texturesFolder, _log);
    _looks = BlockLookTable::Build(_source.content(), [this](const voxel::VoxelDefinition& def, int index) {
        return _atlas.LayerFor(def, index, _log);
    });
    _mesher = std::make_unique<ChunkMesher>(_looks);
    _workers = std::make_unique<voxel::WorkerPool>(_settings.workerThreads);
}

TerrainRenderer::~TerrainRenderer() {
    _workers.reset();  // no job may outlive the mesher it uses
    for (auto& [coord, m] : _meshes) Release(m);
    if (_quadIndices) glDeleteBuffers(1, &_quadIndices);
    if (_skyVao) glDeleteVertexArrays(1, &_skyVao);
}

bool TerrainRenderer::Init() {
    if (!_terrainShader.Build("terrain", TERRAIN_VS, TERRAIN_FS, _log)) return false;
    if (!_skyShader.Build("sky", SKY_VS, SKY_FS, _log)) return false;
    _atlas.Upload();
    // Every chunk's quads share one index pattern, so one buffer serves all of them.
    std::vector<std::uint32_t> indices(static_cast<std::size_t>(MAX_QUADS_PER_CHUNK) * 6);
    for (std::uint32_t q = 0; q < static_cast<std::uint32_t>(MAX_QUADS_PER_CHUNK); ++q) {
        const std::uint32_t b = q * 4, o = q * 6;
        indices[o] = b;
        indices[o + 1] = b + 1;
        indices[o + 2] = b + 2;
        indices[o + 3] = b + 2;
        indices[o + 4] = b + 3;
        indices[o + 5] = b;
    }
    glGenBuffers(1, &_quadIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    glGenVertexArrays(1, &_skyVao);
    _ready = true;
    return true;
}

void TerrainRenderer::MarkChanged(voxel::ChunkCoord c, voxel::NeighbourMask readers) {
    _changed.insert(c);
    for (int bit = 0; bit < voxel::NEIGHBOUR_BITS; ++bit)
        if (readers & (1u << bit)) _changed.insert(voxel::NeighbourAt(c, bit));
}

std::optional<std::uint32_t> TerrainRenderer::meshVersion(voxel::ChunkCoord c) const {
    const auto it = _meshes.find(c);
    if (it == _meshes.end()) return std::nullopt;
    return it->second.version;
}

std::function<const voxel::Chunk*(voxel::ChunkCoord)> TerrainRenderer::Finder() {
    return [this](voxel::ChunkCoord c) -> const voxel::Chunk* {
        const voxel::Chunk* ch = _source.FindChunk(c);
        return ch && ch->generated ? ch : nullptr;
    };
}

bool TerrainRenderer::NeighboursReady(const voxel::ChunkCoord& c) {
    for (const voxel::ChunkCoord n : voxel::FaceNeighbours(c)) {
        if (n.y < _source.minChunkY() || n.y > _source.maxChunkY()) continue;
        const voxel::Chunk* ch = _source.FindChunk(n);
        if (!ch || !ch->generated) return false;
    }
    return true;
}

void TerrainRenderer::Update(const glm::vec3& eye) {
    TakeFinishedMeshes();
    RemeshChanged();
    std::vector<Candidate> wanted;
    std::vector<voxel::ChunkCoord> leaving;
    ClassifyByView(eye, wanted, leaving);
    ReleaseGone(leaving);
    QueueNearestFirst(wanted);
}

// Finished meshes go to the GPU, unless the chunk changed again while it was meshed.
void TerrainRenderer::TakeFinishedMeshes() {
    std::vector<Finished> done;
    {
        std::lock_guard lock(_finishedMutex);
        done.swap(_finished);
    }
    for (auto& f : done) {
        _inFlight.erase(f.coord);
        voxel::Chunk* chunk = _source.FindChunk(f.coord);
        if (!chunk || _versions[f.coord] != f.version) continue;
        Upload(f.coord, *f.mesh, f.version);
        chunk->meshed = true;
    }
}

// Changed chunks that are already shown are meshed here and now, so an edit is never a frame late
// and never shows a hole between the old and the new mesh.
void TerrainRenderer::RemeshChanged() {
    if (_changed.empty()) return;
    ChunkNeighbourhood cells;
    ChunkMesh mesh;
    auto find = Finder();
    for (const auto& c : _changed) {
        voxel::Chunk* chunk = _source.FindChunk(c);
        if (!chunk || !chunk->generated) continue;
        const std::uint32_t version = ++_versions[c];
        if (!_meshes.count(c)) continue;  // not shown yet: meshed when it comes into view
        cells.Gather(*chunk, find);
        _mesher->Build(cells, mesh);
        Upload(c, mesh, version);
        chunk->meshed = true;
    }
    _changed.clear();
}

// Generated chunks in view that have no mesh yet are wanted; shown chunks beyond the view (with a
// chunk of slack, so the edge does not flicker) are leaving.
void TerrainRenderer::ClassifyByView(const glm::vec3& eye, std::vector<Candidate>& wanted,
                                     std::vector<voxel::ChunkCoord>& leaving) {
    const int cx = static_cast<int>(std::floor(eye.x / 16.0f)), cz = static_cast<int>(std::floor(eye.z / 16.0f));
    const int range = _settings.viewDistance;
    _source.ForEachChunk([&](voxel::Chunk& ch) {
        const auto c = ch.coord();
        const int dx = c.x - cx, dz = c.z - cz;
        const int d2 = dx * dx + dz * dz;
        if (d2 > (range + 1) * (range + 1)) {
            if (_meshes.count(c)) leaving.push_back(c);
            return;
        }
        if (d2 > range * range || !ch.generated || _meshes.count(c) || _inFlight.count(c)) return;
        wanted.push_back({d2, &ch});
    });
}

// Meshes of chunks that were unloaded or left the view are released.
void TerrainRenderer::ReleaseGone(const std::vector<voxel::ChunkCoord>& leaving) {
    for (auto it = _meshes.begin(); it != _meshes.end();) {
        voxel::Chunk* ch = _source.FindChunk(it->first);
        const bool gone = !ch || std::find(leaving.begin(), leaving.end(), it->first) != leaving.end();
        if (gone) {
            if (ch) ch->meshed = false;
            Release(it->second);
            it = _meshes.erase(it);
        } else {
            ++it;
        }
    }
}

// New chunks in view are queued nearest first, each once all its neighbours are generated.
void TerrainRenderer::QueueNearestFirst(std::vector<Candidate>& wanted) {
    std::sort(wanted.begin(), wanted.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    for (const auto& w : wanted) {
        if (static_cast<int>(_inFlight.size()) >= _settings.maxJobsInFlight) break;
        const auto coord = w.chunk->coord();
        if (!NeighboursReady(coord)) continue;
        if (w.chunk->IsEmpty()) {  // open air: nothing to draw, nothing to mesh
            _meshes[coord].version = _versions[coord];
            w.chunk->meshed = true;
            continue;
        }
        SubmitMeshJob(*w.chunk);
    }
}

void TerrainRenderer::SubmitMeshJob(voxel::Chunk& chunk) {
    auto cells = std::make_shared<ChunkNeighbourhood>();
    cells->Gather(chunk, Finder());
    const auto coord = chunk.coord();
    const std::uint32_t version = _versions[coord];
    _inFlight.insert(coord);
    {
        std::lock_guard lock(_finishedMutex);
        ++_running;
    }
    _workers->Submit([this, cells, coord, version] {
        auto mesh = std::make_unique<ChunkMesh>();
        _mesher->Build(*cells, *mesh);
        std::lock_guard lock(_finishedMutex);
        _finished.push_back({coord, version, std::move(mesh)});
        --_running;
        _finishedSignal.notify_all();
    });
}

void TerrainRenderer::WaitForJobs() {
    std::unique_lock lock(_finishedMutex);
    _finishedSignal.wait(lock, [this] { return _running == 0; });
}

int TerrainRenderer::jobsInFlight() const { return static_cast<int>(_inFlight.size()); }

void TerrainRenderer::Upload(const voxel::ChunkCoord& c, const ChunkMesh& mesh, std::uint32_t version) {
    if (!_ready) return;
    GpuMesh& m = _meshes[c];
    m.version = version;
    m.opaqueQuads = static_cast<int>(mesh.opaque.size() / 4);
    m.waterQuads = static_cast<int>(mesh.water.size() / 4);
    if (mesh.empty()) return;
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndices);
        const GLsizei stride = sizeof(TerrainVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TerrainVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TerrainVertex, u)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 1, GL_UNSIGNED_SHORT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TerrainVertex, layer)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TerrainVertex, normal)));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(TerrainVertex, tint)));
        glEnableVertexAttribArray(5);
        glVertexAttribPointer(5, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TerrainVertex, crack)));
        glBindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    const auto bytesOpaque = static_cast<GLsizeiptr>(mesh.opaque.size() * sizeof(TerrainVertex));
    const auto bytesWater = static_cast<GLsizeiptr>(mesh.water.size() * sizeof(TerrainVertex));
    glBufferData(GL_ARRAY_BUFFER, bytesOpaque + bytesWater, nullptr, GL_STATIC_DRAW);
    if (bytesOpaque) glBufferSubData(GL_ARRAY_BUFFER, 0, bytesOpaque, mesh.opaque.data());
    if (bytesWater) glBufferSubData(GL_ARRAY_BUFFER, bytesOpaque, bytesWater, mesh.water.data());
}

void TerrainRenderer::Release(GpuMesh& m) {
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    m.vbo = m.vao = 0;
}

void TerrainRenderer::DrawSky(const ViewCamera& camera, const Daylight& light, RenderStats& stats) {
    glDisable(GL_DEPTH_TEST);
    _skyShader.Use();
    _skyShader.Set("uInvViewProj", glm::inverse(camera.ViewProjection()));
    _skyShader.Set("uZenith", light.zenith);
    _skyShader.Set("uHorizon", light.horizon);
    _skyShader.Set("uSunDir", light.sunDirection);
    _skyShader.Set("uSunColor", light.sunColor);
    _skyShader.Set("uSunlight", light.sunlight);
    _skyShader.Set("uEye", camera.position);
    glBindVertexArray(_skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
    glEnable(GL_DEPTH_TEST);
}

void TerrainRenderer::Draw(const ViewCamera& camera, RenderStats& stats, bool sky,
                           const std::function<void()>& beforeWater) {
    if (!_ready) return;
    const Daylight light = Daylight::At(_source.timeOfDay());
    if (sky) DrawSky(camera, light, stats);

    const glm::mat4 viewProj = camera.ViewProjection();
    const Frustum frustum(viewProj);
    struct Visible {
        float distance;
        const voxel::ChunkCoord* coord;
        const GpuMesh* mesh;
    };
    std::vector<Visible> visible;
    visible.reserve(_meshes.size());
    for (const auto& [coord, m] : _meshes) {
        if (!m.vao) continue;
        const glm::vec3 lo = Origin(coord);
        if (!frustum.SeesBox(lo, lo + glm::vec3(16.0f))) continue;
        const glm::vec3 centre = lo + glm::vec3(8.0f) - camera.position;
        visible.push_back({glm::dot(centre, centre), &coord, &m});
    }
    std::sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) { return a.distance < b.distance; });

    const float fogEnd = static_cast<float>(_settings.viewDistance) * 16.0f;
    _terrainShader.Use();
    SetSceneLight(_terrainShader, viewProj, camera.position, light, fogEnd);
    _terrainShader.Set("uTiles", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, _atlas.texture());

    // Opaque terrain, near to far; the mirror of a left-handed view turns outside faces clockwise.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    _terrainShader.Set("uAlphaCut", 0.5f);
    for (const auto& v : visible) {
        if (!v.mesh->opaqueQuads) continue;
        _terrainShader.Set("uChunkOrigin", Origin(*v.coord));
        glBindVertexArray(v.mesh->vao);
        glDrawElements(GL_TRIANGLES, v.mesh->opaqueQuads * 6, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        stats.triangles += static_cast<std::uint64_t>(v.mesh->opaqueQuads) * 2;
        ++stats.chunksDrawn;
    }
    if (beforeWater) {
        beforeWater();
        _terrainShader.Use();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, _atlas.texture());
    }
    // Water and glass after, far to near, blended over what is behind them.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // the water surface is seen from below while swimming
    _terrainShader.Set("uAlphaCut", 0.01f);
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        if (!it->mesh->waterQuads) continue;
        _terrainShader.Set("uChunkOrigin", Origin(*it->coord));
        glBindVertexArray(it->mesh->vao);
        glDrawElementsBaseVertex(GL_TRIANGLES, it->mesh->waterQuads * 6, GL_UNSIGNED_INT, nullptr,
                                 it->mesh->opaqueQuads * 4);
        ++stats.drawCalls;
        stats.triangles += static_cast<std::uint64_t>(it->mesh->waterQuads) * 2;
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

}  // namespace qs::client
