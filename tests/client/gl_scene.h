// A hidden window with a GL context for drawing tests, and a small fixed terrain (a walled
// garden with grass, a pool, plants, a tree and a stone tower) that never changes, so its
// picture can be compared with a checked-in reference. Tests skip when no GL context can be made.
#pragma once

#include "client/terrain/terrain_source.h"
#include "client/window/window.h"
#include "engine/log.h"
#include "voxel/content_catalogue.h"

#include <map>
#include <memory>
#include <tuple>

namespace qs::client::test {

class FixedTerrain : public ITerrainSource {
public:
    explicit FixedTerrain(Log& log);
    const voxel::ContentCatalogue& content() const override { return *_content; }
    voxel::Chunk* FindChunk(voxel::ChunkCoord c) override;
    void ForEachChunk(const std::function<void(voxel::Chunk&)>& visit) override;
    int minChunkY() const override { return 0; }
    int maxChunkY() const override { return 0; }
    float timeOfDay() const override { return hours; }

    // Sets a cell in world coordinates (inside the 5x5 chunks around the origin).
    void Set(int x, int y, int z, const char* voxel);
    voxel::VoxelTypeId Id(const char* name) const { return _content->Voxel(name)->id; }
    float hours = 10;

private:
    std::unique_ptr<voxel::ContentCatalogue> _content;
    std::map<std::tuple<int, int, int>, voxel::Chunk> _chunks;
};

// A process that has loaded the GL driver cannot be leak-checked at exit: the driver's threads
// and thread-local blocks, unloaded or half torn down by then, have crashed the checker's scan on
// some machines. So a drawing test runs the whole check once, before the driver loads (which also
// turns the exit check off).
void CheckLeaksBeforeTheDriverLoads();

// The GL driver allocates caches it frees only when it is unloaded, after the leak checker has
// looked; while one of these lives, allocations are not counted as leaks. Only the drawing tests
// hold one: everything else stays checked.
class DriverAllocations {
public:
    DriverAllocations();
    ~DriverAllocations();
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;
};

// Opens a hidden window of `width` x `height`; null (and the test should skip) without GL.
std::unique_ptr<Window> OpenTestWindow(Log& log, int width, int height);

}  // namespace qs::client::test
