// A torch placed on the island and broken again, with the real terrain renderer (in an offscreen
// window) and its worker threads: how long the edit's own re-mesh takes on the main thread (the
// chunk shows the torch in that frame), and how long until every chunk the torch lights or stops
// lighting is lit and meshed anew, counted in wall time and in frames of 1/60 s.
#include "bench_island.h"
#include "client/terrain/terrain_renderer.h"
#include "client/window/window.h"
#include "voxel/chunk_faces.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace qs::client {
namespace {

using Clock = std::chrono::steady_clock;

struct Rig {
    std::unique_ptr<Window> window;
    std::unique_ptr<TerrainRenderer> terrain;
    glm::vec3 eye{8, 40, 8};

    Rig() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        static Log log("bench", false);
        WindowSettings w;
        w.width = 64;
        w.height = 64;
        w.hidden = true;
        w.vsync = false;
        window = Window::Open(w, log);
        if (!window) return;
        TerrainSettings s;
        s.viewDistance = 5;
        terrain = std::make_unique<TerrainRenderer>(bench::TheIsland(), s, log, std::string(QS_SOURCE_DIR) + "/assets");
        if (!terrain->Init()) {
            terrain.reset();
            return;
        }
        for (int i = 0; i < 400; ++i) {  // the view around the eye lit and meshed
            terrain->Update(eye);
            terrain->WaitForJobs();
            if (i > 2 && terrain->jobsInFlight() == 0) break;
        }
        terrain->Update(eye);
    }
};

// The cell on top of the ground in the column nearest the eye's chunk corner.
glm::ivec3 SpotOnTheGround() {
    bench::Island& island = bench::TheIsland();
    for (int y = (island.top + 1) * 16 - 1; y > 0; --y) {
        voxel::Chunk* c = island.FindChunk(voxel::ChunkCoord::OfCell(0, y - 1, 0));
        if (c && island.looks.Opaque(c->Get(voxel::VoxelIndex(0, (y - 1) & 15, 0)))) return {0, y, 0};
    }
    return {0, 40, 0};
}

void BM_TorchPlacedAndBroken(benchmark::State& state) {
    static Rig rig;
    if (!rig.terrain) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    bench::Island& island = bench::TheIsland();
    const voxel::VoxelDefinition* torch = island.catalogue->Voxel("Torch");
    if (!torch) {
        state.SkipWithError("no torch in the content");
        return;
    }
    const glm::ivec3 at = SpotOnTheGround();
    voxel::Chunk& chunk = *island.FindChunk(voxel::ChunkCoord::OfCell(at.x, at.y, at.z));
    const int index = voxel::VoxelIndex(at.x & 15, at.y & 15, at.z & 15);
    double remesh = 0, lit = 0, frames = 0, chunksRelit = 0;
    int edits = 0;
    for (auto _ : state) {
        for (const bool placing : {true, false}) {
            chunk.Set(index, placing ? voxel::MakeCell(torch->id) : 0);
            const auto t0 = Clock::now();
            rig.terrain->MarkChanged(chunk.coord(), voxel::CellReaders(index));
            rig.terrain->Update(rig.eye);  // the frame of the edit: its own re-mesh
            const auto t1 = Clock::now();
            chunksRelit += static_cast<double>(rig.terrain->relightsPending());
            // The workers light and mesh every chunk the torch lights or stops lighting; the
            // first frame that starts after they are done puts them on the GPU.
            rig.terrain->WaitForJobs();
            const auto t2 = Clock::now();
            rig.terrain->Update(rig.eye);
            if (rig.terrain->relightsPending() != 0) state.SkipWithError("a relit chunk was not taken up");
            const double after = std::chrono::duration<double, std::milli>(t2 - t1).count();
            const double n = std::ceil(after / (1000.0 / 60.0));
            remesh += std::chrono::duration<double, std::milli>(t1 - t0).count();
            lit += std::chrono::duration<double, std::milli>(t2 - t0).count();
            frames += n;
            ++edits;
        }
    }
    state.counters["edit re-mesh ms"] = remesh / edits;
    state.counters["lit and meshed ms"] = lit / edits;
    state.counters["frames after the edit"] = frames / edits;
    state.counters["chunks relit"] = chunksRelit / edits;
}
BENCHMARK(BM_TorchPlacedAndBroken)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace qs::client
