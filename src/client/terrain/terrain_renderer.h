// Draws the voxel terrain. Chunks are lit and meshed on worker threads and uploaded; the renderer
// owns the chunks' meshed flag. A change re-meshes at once the chunk and the neighbours whose
// meshes read its changed cells (so an edit is never a frame late), then lights again, on the
// workers, every chunk the change can light or shade. Far chunks are meshed with less detail.
// Each frame it walks the chunks the eye can see (frustum and occlusion culling by chunk), draws
// the sky, the opaque terrain front to back and then the translucent water back to front.
#pragma once

#include "client/gl/gl_program.h"
#include "client/gl/scene_light.h"
#include "client/gl/view_camera.h"
#include "client/terrain/block_looks.h"
#include "client/terrain/chunk_culler.h"
#include "client/terrain/chunk_mesher.h"
#include "client/terrain/chunk_openings.h"
#include "client/terrain/sky_renderer.h"
#include "client/terrain/terrain_source.h"
#include "client/terrain/texture_atlas.h"
#include "voxel/chunk_faces.h"
#include "voxel/worker_pool.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qs {
class Log;
}

namespace qs::client {

struct TerrainSettings {
    int viewDistance = 8;          // chunks around the eye, horizontally
    int farDistance = 0;           // chunks beyond which chunks are meshed with less detail; 0: see FarDistance()
    int workerThreads = 0;         // lighting and meshing threads; 0: every usable CPU but one
    int maxJobsInFlight = 48;      // chunks queued or being meshed at once, edits aside
    std::string texturesFolder;    // block tiles; empty: <assets>/textures/blocks
    bool mergeFaces = true;        // one quad for neighbouring faces that look alike
    bool occlusionCulling = true;  // skip chunks no see-through path from the eye reaches

    // Less detail from two thirds of the view out, never nearer than 6 chunks.
    int FarDistance() const { return farDistance > 0 ? farDistance : std::max(6, viewDistance * 2 / 3); }
};

struct RenderStats {
    int drawCalls = 0;
    std::uint64_t triangles = 0;
    int chunksDrawn = 0;
    void Clear() { *this = {}; }
};

class TerrainRenderer {
public:
    TerrainRenderer(ITerrainSource& source, TerrainSettings settings, Log& log, const std::string& assetsDir);
    ~TerrainRenderer();

    // GL objects, shaders and textures; needs the window's context. False when a shader fails.
    bool Init();
    // The chunk's voxels changed: it and the `readers` among its neighbours (those whose meshes
    // read the changed cells, for their faces and for the shading of their corners) are meshed
    // again at the next Update; every chunk whose light the change may alter is lit again on the
    // workers.
    void MarkChanged(voxel::ChunkCoord coord, voxel::NeighbourMask readers = voxel::ALL_NEIGHBOURS);
    // Main thread, once per frame before Draw: takes finished meshes, re-meshes changed chunks,
    // queues new ones nearest first, and lets go of chunks that left the view.
    void Update(const glm::vec3& eye);
    // `sky`: draw the sky behind the terrain (a camera clearing to a solid colour does not). `beforeWater`
    // draws what must be seen through the water (models, particles).
    void Draw(const ViewCamera& camera, const SceneLight& light, RenderStats& stats, bool sky = true,
              const std::function<void()>& beforeWater = {});
    Daylight daylight() const { return Daylight::At(_source.timeOfDay()); }

    // Light where a model stands, from the levels of the last lighting of its chunk; a chunk not
    // lit (open air, not meshed yet) counts as in full sunlight.
    LightLevels LightAt(const glm::vec3& position) const;

    // Blocks until no job is queued or running (tools and tests that want a full view).
    void WaitForJobs();
    int jobsInFlight() const;
    // Chunks whose light an edit changed and which are not lit and meshed anew yet.
    std::size_t relightsPending() const { return _relighting.size(); }
    std::size_t meshCount() const { return _meshes.size(); }
    std::size_t vertexBytes() const;  // vertex data of every mesh on the GPU
    // Version of the chunk's mesh on the GPU, one higher after each re-mesh; none while not shown.
    std::optional<std::uint32_t> meshVersion(voxel::ChunkCoord coord) const;
    std::optional<bool> meshIsFar(voxel::ChunkCoord coord) const;
    const TerrainSettings& settings() const { return _settings; }
    void SetViewDistance(int chunks) { _settings.viewDistance = std::max(1, chunks); }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0;
        int opaqueQuads = 0, waterQuads = 0;
        std::array<std::uint32_t, FACE_COUNT + 2> groups{};  // as ChunkMesh::opaqueGroups
        std::size_t bytes = 0;
        std::uint32_t version = 0;  // of the mesh on the GPU
        bool far = false;
        bool cracked = false;       // a damaged block shows its cracks
        bool shore = false;         // water shallow enough to foam
        float waterTop = -1.0f;     // highest water surface, above the chunk's floor; below 0: none
        std::uint64_t sunHash = 0;  // of the sunlight it was lit by
        ChunkOpenings openings = ChunkOpenings::Open();
        std::vector<std::uint8_t> light;  // per cell: sky << 4 | block; empty: not lit
    };
    struct Finished {
        voxel::ChunkCoord coord;
        std::uint32_t version;
        bool far;
        std::uint64_t sunHash;
        ChunkOpenings openings;
        std::unique_ptr<ChunkMesh> mesh;
        std::vector<std::uint8_t> light;
    };
    struct Candidate {
        int distance;  // squared, in chunks
        voxel::Chunk* chunk;
    };
    // The phases of Update, in order.
    void TakeFinishedMeshes();
    void RemeshChanged();
    void ClassifyByView(const glm::vec3& eye, std::vector<Candidate>& wanted, std::vector<voxel::ChunkCoord>& leaving);
    void ReleaseGone(const std::vector<voxel::ChunkCoord>& leaving);
    void QueueNearestFirst(std::vector<Candidate>& wanted);

    void SubmitMeshJob(voxel::Chunk& chunk, bool far);
    bool WantsFar(const voxel::ChunkCoord& c) const;
    bool NeighboursReady(const voxel::ChunkCoord& c);
    void ShadedFromAbove(const voxel::ChunkCoord& c);
    void Upload(const voxel::ChunkCoord& c, const ChunkMesh& mesh, std::uint32_t version);
    void Release(GpuMesh& m);
    ChunkNeighbourhood::Finder Finder();

    ITerrainSource& _source;
    TerrainSettings _settings;
    Log& _log;
    std::string _assetsDir;
    TextureAtlas _atlas;
    BlockLookTable _looks;
    std::unique_ptr<ChunkMesher> _mesher;
    std::unique_ptr<voxel::WorkerPool> _workers;
    // The passes' shader variants (see TERRAIN_FS), by what a chunk shows and whether an explosion
    // lights the frame.
    enum ShaderFeature { FLASH = 1, CRACK = 2, FOAM = 2, UNDER = 4, OPAQUE_VARIANTS = 4, WATER_VARIANTS = 8 };
    GlProgram _terrainShaders[OPAQUE_VARIANTS], _waterShaders[WATER_VARIANTS];
    SkyRenderer _sky;
    unsigned _quadIndices = 0;
    ChunkCuller _culler;
    glm::vec3 _eye{0.0f};

    std::unordered_map<voxel::ChunkCoord, GpuMesh, voxel::ChunkCoordHash> _meshes;
    std::unordered_map<voxel::ChunkCoord, std::uint32_t, voxel::ChunkCoordHash> _versions;  // latest wanted
    std::unordered_map<voxel::ChunkCoord, int, voxel::ChunkCoordHash> _inFlight;             // jobs per chunk
    std::unordered_map<voxel::ChunkCoord, voxel::NeighbourMask, voxel::ChunkCoordHash> _changed;  // with their readers
    std::unordered_set<voxel::ChunkCoord, voxel::ChunkCoordHash> _relighting;  // lit again after an edit, not back yet
    mutable std::mutex _finishedMutex;
    std::condition_variable _finishedSignal;
    std::vector<Finished> _finished;
    int _running = 0;  // jobs submitted and not yet finished (guarded by _finishedMutex)
    bool _ready = false;
};

}  // namespace qs::client
