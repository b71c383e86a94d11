#include "client/terrain/terrain_renderer.h"

#include "client/terrain/terrain_shaders.h"
#include "client/terrain/voxel_light.h"
#include "engine/log.h"
#include "voxel/content_catalogue.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace qs::client {
namespace {

// The upper bound is one quad per face of each voxel. A plant emits four quads, so it stays below
// the six of a cube.
constexpr int MAX_QUADS_PER_CHUNK = voxel::CHUNK_VOLUME * 6;

// The six planes are the matrix's last row plus and minus each of the first three; glm indexes
// column first, so m[c][3] walks along that row. A point is inside where the plane's value is not
// negative. The planes aren't normalised, so only the sign of that value is meaningful.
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
            // Takes the box corner furthest along the plane's normal; if even that one is outside,
            // the whole box is. A box near a frustum edge may pass although it can't be seen,
            // which costs a draw but never loses a visible chunk.
            glm::vec3 v(p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z);
            if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return false;
        }
        return true;
    }
};

// Lowest corner in world units, at 16 per chunk: chunk (2, 0, -1) starts at (32, 0, -16).
glm::vec3 Origin(const voxel::ChunkCoord& c) {
    return {static_cast<float>(c.x * 16), static_cast<float>(c.y * 16), static_cast<float>(c.z * 16)};
}

voxel::ChunkCoord Offset(const voxel::ChunkCoord& c, int dx, int dy, int dz) { return {c.x + dx, c.y + dy, c.z + dz}; }

// Rock with rock all around it shows no face: such chunks (most of those under the island) are
// neither lit nor meshed.
bool MayShowFaces(const ChunkNeighbourhood& n, const BlockLookTable& looks) {
    constexpr int S = voxel::CHUNK_SIZE;
    for (int y = -1; y <= S; ++y)
        for (int z = -1; z <= S; ++z)
            for (int x = -1; x <= S; ++x) {
                const int edges = (x < 0 || x == S) + (y < 0 || y == S) + (z < 0 || z == S);
                if (edges > 1) continue;  // only the chunk and the layers across its faces
                if (!looks.Opaque(n.At(x, y, z))) return true;
            }
    return false;
}

}  // namespace

TerrainRenderer::TerrainRenderer(ITerrainSource& source, TerrainSettings settings, Log& log, const std::string& assetsDir)
    : _source(source), _settings(std::move(settings)), _log(log), _assetsDir(assetsDir) {
    if (_settings.texturesFolder.empty()) _settings.texturesFolder = _assetsDir + "/textures/blocks";
}

TerrainRenderer::~TerrainRenderer() {
    _workers.reset();  // joins the threads before the meshes they write to go
    for (auto& [c, m] : _meshes) Release(m);
    if (_quadIndices) glDeleteBuffers(1, &_quadIndices);
}

bool TerrainRenderer::Init() {
    const int loaded = _atlas.LoadFolder(_settings.texturesFolder, _log);
    _looks = BlockLookTable::Build(_source.content(), [this](const voxel::VoxelDefinition& def, int index) {
        return _atlas.LayerFor(def, index, _log);
    });
    if (_atlas.layerCount() > 256) _log.Warning("{} block texture layers; the terrain shows the first 256", _atlas.layerCount());
    _atlas.Upload();
    _mesher = std::make_unique<ChunkMesher>(_looks);
    _workers = std::make_unique<voxel::WorkerPool>(_settings.workerThreads);
    for (int variant = 0; variant < OPAQUE_VARIANTS; ++variant) {
        const std::string defines = std::string("#version 330 core\n") + (variant & CRACK ? "#define CRACK\n" : "") +
                                    (variant & FLASH ? "#define FLASH\n" : "");
        const std::string vs = defines + TERRAIN_VS, fs = defines + TERRAIN_FS;
        if (!_terrainShaders[variant].Build("terrain", vs.c_str(), fs.c_str(), _log)) return false;
    }
    for (int variant = 0; variant < WATER_VARIANTS; ++variant) {
        const std::string defines = std::string("#version 330 core\n#define WATER\n") + (variant & FOAM ? "#define FOAM\n" : "") +
                                    (variant & UNDER ? "#define UNDER\n" : "") + (variant & FLASH ? "#define FLASH\n" : "");
        const std::string vs = defines + TERRAIN_VS, fs = defines + TERRAIN_FS;
        if (!_waterShaders[variant].Build("water", vs.c_str(), fs.c_str(), _log)) return false;
    }
    if (!_sky.Init(_log)) return false;
    // One index buffer for every chunk: quads of four vertices, two triangles each.
    std::vector<std::uint32_t> indices;
    indices.reserve(MAX_QUADS_PER_CHUNK * 6);
    for (std::uint32_t q = 0; q < MAX_QUADS_PER_CHUNK; ++q)
        for (std::uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) indices.push_back(q * 4 + k);
    glGenBuffers(1, &_quadIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    _ready = true;
    _log.Info("Terrain renderer ready: {} block textures, {} meshing threads", loaded, _workers->threadCount());
    return true;
}

void TerrainRenderer::MarkChanged(voxel::ChunkCoord coord, voxel::NeighbourMask readers) {
    _changed[coord] |= readers | voxel::ONLY_ITSELF;
}

std::optional<std::uint32_t> TerrainRenderer::meshVersion(voxel::ChunkCoord coord) const {
    auto it = _meshes.find(coord);
    if (it == _meshes.end()) return std::nullopt;
    return it->second.version;
}

std::optional<bool> TerrainRenderer::meshIsFar(voxel::ChunkCoord coord) const {
    auto it = _meshes.find(coord);
    if (it == _meshes.end()) return std::nullopt;
    return it->second.far;
}

std::size_t TerrainRenderer::vertexBytes() const {
    std::size_t total = 0;
    for (const auto& [c, m] : _meshes) total += m.bytes;
    return total;
}

LightLevels TerrainRenderer::LightAt(const glm::vec3& p) const {
    const int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y)), z = static_cast<int>(std::floor(p.z));
    auto it = _meshes.find(voxel::ChunkCoord::OfCell(x, y, z));
    if (it == _meshes.end() || it->second.light.empty()) return {};
    const std::uint8_t l = it->second.light[voxel::VoxelIndex(x & 15, y & 15, z & 15)];
    return {l >> 4, l & 15};
}

ChunkNeighbourhood::Finder TerrainRenderer::Finder() {
    return [this](voxel::ChunkCoord c) -> const voxel::Chunk* {
        const voxel::Chunk* ch = _source.FindChunk(c);
        return ch && ch->generated ? ch : nullptr;
    };
}

// Light reaches a chunk from up to 15 cells away, so lighting one needs all its neighbours.
bool TerrainRenderer::NeighboursReady(const voxel::ChunkCoord& c) {
    for (int dy = -1; dy <= 1; ++dy) {
        if (c.y + dy < _source.minChunkY() || c.y + dy > _source.maxChunkY()) continue;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                const voxel::Chunk* ch = _source.FindChunk(Offset(c, dx, dy, dz));
                if (!ch || !ch->generated) return false;
            }
    }
    return true;
}

bool TerrainRenderer::WantsFar(const voxel::ChunkCoord& c) const {
    const int ex = static_cast<int>(std::floor(_eye.x / 16.0f)), ez = static_cast<int>(std::floor(_eye.z / 16.0f));
    const int d2 = (c.x - ex) * (c.x - ex) + (c.z - ez) * (c.z - ez);
    const int far = _settings.FarDistance();
    // A chunk on the boundary keeps the detail it has, so walking along it does not re-mesh it.
    auto it = _meshes.find(c);
    if (it != _meshes.end()) return it->second.far ? d2 >= far * far : d2 > (far + 1) * (far + 1);
    return d2 > far * far;
}

void TerrainRenderer::Update(const glm::vec3& eye) {
    _eye = eye;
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
        if (auto it = _inFlight.find(f.coord); it != _inFlight.end() && --it->second <= 0) _inFlight.erase(it);
        voxel::Chunk* chunk = _source.FindChunk(f.coord);
        if (!chunk || _versions[f.coord] != f.version) continue;
        Upload(f.coord, *f.mesh, f.version);
        GpuMesh& m = _meshes[f.coord];
        m.far = f.far;
        m.sunHash = f.sunHash;
        m.openings = f.openings;
        m.light = std::move(f.light);
        chunk->meshed = true;
        _relighting.erase(f.coord);
    }
}

// Changed chunks that are shown are meshed here and now with the light they had, patched where
// cells opened, so an edit is never a frame late and never shows a hole between the old and the
// new mesh; then the workers light and mesh anew every chunk the change may light or shade.
void TerrainRenderer::RemeshChanged() {
    if (_changed.empty()) return;
    std::unordered_set<voxel::ChunkCoord, voxel::ChunkCoordHash> now, relight, below;
    for (const auto& [c, readers] : _changed) {
        const voxel::Chunk* chunk = _source.FindChunk(c);
        if (!chunk || !chunk->generated) continue;
        for (int bit = 0; bit < voxel::NEIGHBOUR_BITS; ++bit)
            if (readers & (1u << bit)) now.insert(voxel::NeighbourAt(c, bit));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) relight.insert(Offset(c, dx, dy, dz));
        // What falls in the columns under it may now be lit or shaded by the sky.
        for (int y = c.y - 2; y >= _source.minChunkY(); --y)
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) below.insert({c.x + dx, y, c.z + dz});
    }
    _changed.clear();
    for (const auto& c : relight) {
        const voxel::Chunk* chunk = _source.FindChunk(c);
        if (chunk && chunk->generated) ++_versions[c];
    }
    ChunkNeighbourhood cells;
    VoxelLight light;
    ChunkMesh mesh;
    auto find = Finder();
    auto stored = [this](voxel::ChunkCoord k) -> const std::vector<std::uint8_t>* {
        auto it = _meshes.find(k);
        return it == _meshes.end() || it->second.light.empty() ? nullptr : &it->second.light;
    };
    for (const auto& c : now) {
        voxel::Chunk* chunk = _source.FindChunk(c);
        auto shown = _meshes.find(c);
        if (!chunk || !chunk->generated || shown == _meshes.end()) continue;  // not shown yet: meshed when it comes into view
        cells.Gather(*chunk, find);
        light.Load(cells, _looks, stored);
        MeshOptions options;
        options.merge = _settings.mergeFaces;
        options.far = shown->second.far;
        _mesher->Build(cells, mesh, &light, options);
        Upload(c, mesh, _versions[c]);
        chunk->meshed = true;
    }
    for (const auto& c : relight) {
        voxel::Chunk* chunk = _source.FindChunk(c);
        if (!chunk || !chunk->generated || (!_meshes.count(c) && !_inFlight.count(c))) continue;
        if (chunk->IsEmpty()) {
            if (auto it = _meshes.find(c); it != _meshes.end()) it->second.light.clear();
            continue;
        }
        _relighting.insert(c);
        SubmitMeshJob(*chunk, WantsFar(c));
    }
    for (const auto& c : below)
        if (!relight.count(c)) ShadedFromAbove(c);
}

// A chunk under a change is lit again only when the sunlight falling on it changed.
void TerrainRenderer::ShadedFromAbove(const voxel::ChunkCoord& c) {
    auto it = _meshes.find(c);
    voxel::Chunk* chunk = _source.FindChunk(c);
    if (it == _meshes.end() || it->second.light.empty() || !chunk || !chunk->generated || chunk->IsEmpty()) return;
    ChunkNeighbourhood sun;
    sun.GatherSky(*chunk, Finder(), _source.maxChunkY(), _looks);
    if (sun.SunHash() == it->second.sunHash) return;
    ++_versions[c];
    _relighting.insert(c);
    SubmitMeshJob(*chunk, it->second.far);
}

// Generated chunks in view that have no mesh yet are wanted; shown chunks beyond the view (with a
// chunk of slack, so the edge does not flicker) are leaving. A shown chunk that crossed the
// far-detail distance is meshed again, a few a frame.
void TerrainRenderer::ClassifyByView(const glm::vec3& eye, std::vector<Candidate>& wanted,
                                     std::vector<voxel::ChunkCoord>& leaving) {
    const int cx = static_cast<int>(std::floor(eye.x / 16.0f)), cz = static_cast<int>(std::floor(eye.z / 16.0f));
    const int range = _settings.viewDistance;
    int detailChanges = 0;
    _source.ForEachChunk([&](voxel::Chunk& ch) {
        const auto c = ch.coord();
        const int dx = c.x - cx, dz = c.z - cz;
        const int d2 = dx * dx + dz * dz;
        auto shown = _meshes.find(c);
        if (d2 > (range + 1) * (range + 1)) {
            if (shown != _meshes.end()) leaving.push_back(c);
            return;
        }
        if (shown != _meshes.end()) {
            if (shown->second.vao && !_inFlight.count(c) && shown->second.far != WantsFar(c) &&
                static_cast<int>(_inFlight.size()) < _settings.maxJobsInFlight && detailChanges < 8) {
                ++detailChanges;
                SubmitMeshJob(ch, !shown->second.far);
            }
            return;
        }
        if (d2 > range * range || !ch.generated || _inFlight.count(c)) return;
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
            _relighting.erase(it->first);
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
        SubmitMeshJob(*w.chunk, WantsFar(coord));
    }
}

void TerrainRenderer::SubmitMeshJob(voxel::Chunk& chunk, bool far) {
    auto cells = std::make_shared<ChunkNeighbourhood>();
    cells->Gather(chunk, Finder(), _source.maxChunkY(), &_looks);
    const auto coord = chunk.coord();
    const std::uint32_t version = _versions[coord];
    ++_inFlight[coord];
    {
        std::lock_guard lock(_finishedMutex);
        ++_running;
    }
    _workers->Submit([this, cells, coord, version, far] {
        thread_local VoxelLight light;  // its buffers are reused by every job of the thread
        Finished done{coord, version, far, cells->SunHash(), ChunkOpenings::Of(*cells, _looks),
                      std::make_unique<ChunkMesh>(), {}};
        if (MayShowFaces(*cells, _looks)) {
            light.Compute(*cells, _looks);
            MeshOptions options;
            options.merge = _settings.mergeFaces;
            options.far = far;
            _mesher->Build(*cells, *done.mesh, &light, options);
            light.CopyChunkLevels(done.light);
        }
        std::lock_guard lock(_finishedMutex);
        _finished.push_back(std::move(done));
        --_running;
        _finishedSignal.notify_all();
    });
}

// Waits for the workers only; the meshes are uploaded by the next Update.
void TerrainRenderer::WaitForJobs() {
    std::unique_lock lock(_finishedMutex);
    _finishedSignal.wait(lock, [this] { return _running == 0; });
}

// Counts jobs until Update has taken their results, so it can be above zero right after
// WaitForJobs.
int TerrainRenderer::jobsInFlight() const { return static_cast<int>(_inFlight.size()); }

void TerrainRenderer::Upload(const voxel::ChunkCoord& c, const ChunkMesh& mesh, std::uint32_t version) {
    if (!_ready) return;
    GpuMesh& m = _meshes[c];
    m.version = version;
    m.opaqueQuads = static_cast<int>(mesh.opaque.size() / 4);
    m.waterQuads = static_cast<int>(mesh.water.size() / 4);
    m.groups = mesh.opaqueGroups;
    m.bytes = mesh.Bytes();
    // What the chunk needs of the shaders' rarer work.
    m.cracked = std::any_of(mesh.opaque.begin(), mesh.opaque.end(), [](const TerrainVertex& v) { return UnpackVertex(v).crack > 0; });
    m.shore = false;
    m.waterTop = -1.0f;
    for (const TerrainVertex& v : mesh.water) {
        const VertexFields f = UnpackVertex(v);
        if (!f.water || !f.waterSurface) continue;
        m.shore = m.shore || f.depth <= 1;  // the foam needs a corner less than 1.4 cells deep
        m.waterTop = std::max(m.waterTop, static_cast<float>(f.y) / 16.0f);
    }
    if (mesh.empty()) return;
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndices);
        glEnableVertexAttribArray(0);
        glVertexAttribIPointer(0, 3, GL_UNSIGNED_INT, sizeof(TerrainVertex), nullptr);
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
    // Zeroed names make a second call harmless and make Draw skip the mesh.
    m.vbo = m.vao = 0;
}

void TerrainRenderer::Draw(const ViewCamera& camera, const SceneLight& light, RenderStats& stats, bool sky,
                           const std::function<void()>& beforeWater) {
    if (!_ready) return;
    const glm::mat4 viewProj = camera.ViewProjection();
    const Frustum frustum(viewProj);
    std::vector<voxel::ChunkCoord> reached;
    auto inFrustum = [&](voxel::ChunkCoord c) {
        const glm::vec3 lo = Origin(c);
        return frustum.SeesBox(lo, lo + glm::vec3(16.0f));
    };
    if (_settings.occlusionCulling) {
        ChunkCuller::Bounds bounds{_settings.viewDistance + 1, _source.minChunkY(), _source.maxChunkY()};
        _culler.Walk(camera.position, bounds,
                     [this](voxel::ChunkCoord c) -> const ChunkOpenings* {
                         auto it = _meshes.find(c);
                         return it == _meshes.end() ? nullptr : &it->second.openings;
                     },
                     inFrustum, reached);
    } else {
        for (const auto& [coord, m] : _meshes)
            if (inFrustum(coord)) reached.push_back(coord);
    }
    struct Visible {
        float distance;
        voxel::ChunkCoord coord;
        const GpuMesh* mesh;
    };
    std::vector<Visible> visible;
    visible.reserve(reached.size());
    for (const auto& coord : reached) {
        auto it = _meshes.find(coord);
        if (it == _meshes.end() || !it->second.vao) continue;
        const glm::vec3 centre = Origin(coord) + glm::vec3(8.0f) - camera.position;
        visible.push_back({glm::dot(centre, centre), coord, &it->second});
    }
    std::sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) { return a.distance < b.distance; });

    // A variant gets the frame's light when it is first used; a chunk switches only when it needs another.
    std::array<bool, OPAQUE_VARIANTS + WATER_VARIANTS> lit{};
    const int flash = light.flashCount > 0 ? FLASH : 0;
    GlProgram* current = nullptr;
    auto use = [&](GlProgram& program, int slot, float alphaCut) {
        if (current == &program) return;
        current = &program;
        program.Use();
        if (lit[slot]) return;
        lit[slot] = true;
        SetSceneLight(program, viewProj, camera.position, light);
        program.Set("uTiles", 0);
        program.Set("uAlphaCut", alphaCut);
    };

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, _atlas.texture());

    // Opaque terrain, near to far; the mirror of a left-handed view turns outside faces clockwise.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    for (const auto& v : visible) {
        if (!v.mesh->opaqueQuads) continue;
        // Only the faces that can turn toward the eye: a chunk wholly east of it shows no
        // east face. The rest never reach the rasteriser.
        const glm::vec3 lo = Origin(v.coord), hi = lo + glm::vec3(16.0f), e = camera.position;
        const bool facing[FACE_COUNT] = {e.x > lo.x, e.x < hi.x, e.y > lo.y, e.y < hi.y, e.z > lo.z, e.z < hi.z};
        GLsizei counts[FACE_COUNT + 1];
        const void* offsets[FACE_COUNT + 1];
        int ranges = 0;
        std::uint64_t quads = 0;
        for (int g = 0; g <= FACE_COUNT; ++g) {  // the six faces, then the plants
            const std::uint32_t first = v.mesh->groups[g], end = v.mesh->groups[g + 1];
            if (end <= first || (g < FACE_COUNT && !facing[g])) continue;
            if (ranges > 0 && reinterpret_cast<std::uintptr_t>(offsets[ranges - 1]) / 24 + counts[ranges - 1] / 6 == first) {
                counts[ranges - 1] += static_cast<GLsizei>((end - first) * 6);  // joins the range before it
            } else {
                counts[ranges] = static_cast<GLsizei>((end - first) * 6);
                offsets[ranges] = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * 6 * sizeof(std::uint32_t));
                ++ranges;
            }
            quads += end - first;
        }
        if (ranges == 0) continue;
        const int variant = (v.mesh->cracked ? CRACK : 0) | flash;
        use(_terrainShaders[variant], variant, 0.5f);
        current->Set("uChunkOrigin", lo);
        glBindVertexArray(v.mesh->vao);
        glMultiDrawElements(GL_TRIANGLES, counts, GL_UNSIGNED_INT, offsets, ranges);
        ++stats.drawCalls;
        stats.triangles += quads * 2;
        ++stats.chunksDrawn;
    }
    if (beforeWater) beforeWater();
    // The sky behind everything opaque, before the water that lies over it at the horizon.
    if (sky) _sky.Draw(camera, light, stats);
    current = nullptr;  // the sky and what came before water used programs of their own
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, _atlas.texture());
    // Water and glass after, far to near, blended over what is behind them.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // the water surface is seen from below while swimming
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        if (!it->mesh->waterQuads) continue;
        const glm::vec3 origin = Origin(it->coord);
        // The underside of a surface shows only to an eye below it.
        const bool under = it->mesh->waterTop >= 0 && camera.position.y < origin.y + it->mesh->waterTop + 0.01f;
        const int variant = (it->mesh->shore ? FOAM : 0) | (under ? UNDER : 0) | flash;
        use(_waterShaders[variant], OPAQUE_VARIANTS + variant, 0.01f);
        current->Set("uChunkOrigin", origin);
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
