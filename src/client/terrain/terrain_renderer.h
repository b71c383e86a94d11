// Draws the voxel terrain: meshes chunks on worker threads, uploads them, owns the chunks' meshed
// flag, re-meshes changed chunks and the neighbours that read their changed cells before the next
// picture, and draws the sky, the opaque terrain front to back and then the translucent water back
// to front, sun-shaded and fogged.
#pragma once

#include "client/terrain/chunk_mesher.h"
#include "client/gl/daylight.h"
#include "client/gl/gl_program.h"
#include "client/terrain/terrain_source.h"
#include "client/terrain/texture_atlas.h"
#include "client/gl/view_camera.h"
#include "voxel/chunk_faces.h"
#include "voxel/worker_pool.h"

#include <condition_variable>
#include <memory>
#include <string>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qs {
class Log;
}

namespace qs::client {

struct TerrainSettings {
    int viewDistance = 8;        // chunks around the eye, horizontally
    int workerThreads = 0;       // meshing threads; 0: every usable CPU but one
    int maxJobsInFlight = 48;    // chunks queued or being meshed at once
    std::string texturesFolder;  // block tiles; empty: <assets>/textures/blocks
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
    // again at the next Update.
    void MarkChanged(voxel::ChunkCoord coord, voxel::NeighbourMask readers = voxel::ALL_NEIGHBOURS);
    // Main thread, once per frame before Draw: takes finished meshes, re-meshes changed chunks,
    // queues new ones nearest first, and lets go of chunks that left the view.
    void Update(const glm::vec3& eye);
    // `sky`: draw the sky gradient first (a camera clearing to a solid colour does not).
    // `beforeWater` draws what must be seen through the water (models, particles).
    void Draw(const ViewCamera& camera, RenderStats& stats, bool sky = true,
              const std::function<void()>& beforeWater = {});
    const Daylight daylight() const { return Daylight::At(_source.timeOfDay()); }

    // Blocks until no mesh job is queued or running (tools and tests that want a full view).
    void WaitForJobs();
    int jobsInFlight() const;
    std::size_t meshCount() const { return _meshes.size(); }
    // Version of the chunk's mesh on the GPU, one higher after each re-mesh; none while not shown.
    std::optional<std::uint32_t> meshVersion(voxel::ChunkCoord coord) const;
    const TerrainSettings& settings() const { return _settings; }
    void SetViewDistance(int chunks) { _settings.viewDistance = std::max(1, chunks); }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0;
        int opaqueQuads = 0, waterQuads = 0;
        std::uint32_t version = 0;  // of the mesh on the GPU
    };
    struct Finished {
        voxel::ChunkCoord coord;
        std::uint32_t version;
        std::unique_ptr<ChunkMesh> mesh;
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
    void SubmitMeshJob(voxel::Chunk& chunk);
    bool NeighboursReady(const voxel::ChunkCoord& c);
    void Upload(const voxel::ChunkCoord& c, const ChunkMesh& mesh, std::uint32_t version);
    void Release(GpuMesh& m);
    void DrawSky(const ViewCamera& camera, const Daylight& light, RenderStats& stats);
    std::function<const voxel::Chunk*(voxel::ChunkCoord)> Finder();

    ITerrainSource& _source;
    TerrainSettings _settings;
    Log& _log;
    std::string _assetsDir;
    TextureAtlas _atlas;
    BlockLookTable _looks;
    std::unique_ptr<ChunkMesher> _mesher;
    std::unique_ptr<voxel::WorkerPool> _workers;
    GlProgram _terrainShader, _skyShader;
    unsigned _quadIndices = 0, _skyVao = 0;

    std::unordered_map<voxel::ChunkCoord, GpuMesh, voxel::ChunkCoordHash> _meshes;
    std::unordered_map<voxel::ChunkCoord, std::uint32_t, voxel::ChunkCoordHash> _versions;  // latest wanted
    std::unordered_set<voxel::ChunkCoord, voxel::ChunkCoordHash> _inFlight, _changed;
    mutable std::mutex _finishedMutex;
    std::condition_variable _finishedSignal;
    std::vector<Finished> _finished;
    int _running = 0;  // jobs submitted and not yet finished (guarded by _finishedMutex)
    bool _ready = false;
};

}  // namespace qs::client
