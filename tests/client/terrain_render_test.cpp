// Drawing the fixed garden offscreen: the picture matches the checked-in reference, chunks are
// marked meshed once on the GPU, and an edit shows in the very next frame.
#include "client/gl/image.h"
#include "client/terrain/terrain_renderer.h"
#include "gl_scene.h"
#include "support/runtime_fixture.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "voxel/chunk_faces.h"

namespace qs::client {
namespace {

constexpr int W = 320, H = 180;
const std::string REFERENCE = std::string(QS_SOURCE_DIR) + "/tests/client/data/garden_reference.png";

class TerrainRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::OpenTestWindow(rt->log(), W, H);
        if (!window) GTEST_SKIP() << "no OpenGL context can be made on this machine";
        terrain = std::make_unique<test::FixedTerrain>(rt->log());
        TerrainSettings settings;
        settings.viewDistance = 4;
        settings.workerThreads = 2;
        renderer = std::make_unique<TerrainRenderer>(*terrain, settings, rt->log(), rt->assetsDir());
        ASSERT_TRUE(renderer->Init());
        camera.position = {-2.5f, 7.5f, -3.5f};
        camera.rotation = glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(20.0f), glm::vec3(1, 0, 0));
        camera.aspect = static_cast<float>(W) / H;
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
    }
    // Meshes everything in view (the workers finish, then the results are taken up).
    void Settle() {
        for (int i = 0; i < 20; ++i) {
            renderer->Update(camera.position);
            renderer->WaitForJobs();
            if (renderer->jobsInFlight() == 0 && i > 0) {
                renderer->Update(camera.position);
                return;
            }
        }
    }
    Image Draw() {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        stats.Clear();
        renderer->Draw(camera, SceneLight::For(renderer->daylight(), 64.0f, true, false), stats);
        glReadBuffer(GL_BACK);
        return Image::ReadFramebuffer(W, H);
    }

    test::DriverAllocations driver;
    qs::test::TestRuntime rt;
    std::unique_ptr<Window> window;
    std::unique_ptr<test::FixedTerrain> terrain;
    std::unique_ptr<TerrainRenderer> renderer;
    ViewCamera camera;
    RenderStats stats;
};

TEST_F(TerrainRenderTest, GardenLooksLikeTheReferencePicture) {
    Settle();
    const Image shot = Draw();
    if (std::getenv("QS_WRITE_REFERENCE")) {
        ASSERT_TRUE(shot.WritePng(REFERENCE));
        GTEST_SKIP() << "reference written to " << REFERENCE;
    }
    const Image reference = Image::Load(REFERENCE);
    ASSERT_FALSE(reference.empty()) << REFERENCE;
    const ImageDifference d = CompareImages(shot, reference, 48);
    // Drivers may round a few edge pixels differently; a missing chunk, a wrong texture or
    // broken lighting changes far more than this.
    EXPECT_LT(d.meanAbsolute, 3.0);
    EXPECT_LT(d.fractionOver, 0.01);
    if (d.meanAbsolute >= 3.0 || d.fractionOver >= 0.01) shot.WritePng(::testing::TempDir() + "garden_actual.png");
    EXPECT_GT(stats.chunksDrawn, 4);
    EXPECT_GT(stats.triangles, 1000u);
}

TEST_F(TerrainRenderTest, ChunksAreMeshedOnceOnTheGpuAndOnlyWithTheirNeighbours) {
    terrain->ForEachChunk([](voxel::Chunk& c) { EXPECT_FALSE(c.meshed); });
    renderer->Update(camera.position);
    terrain->ForEachChunk([](voxel::Chunk& c) { EXPECT_FALSE(c.meshed) << "still being meshed"; });
    Settle();
    // The 3x3 inner chunks have all their neighbours; the outer ring waits for chunks that never
    // come, since meshing it now would show walls along the edge of the loaded world.
    terrain->ForEachChunk([](voxel::Chunk& c) {
        const bool inner = std::abs(c.coord().x) <= 1 && std::abs(c.coord().z) <= 1;
        EXPECT_EQ(c.meshed, inner) << c.coord().x << "," << c.coord().z;
    });
    EXPECT_EQ(renderer->meshCount(), 9u);
}

TEST_F(TerrainRenderTest, ChunksAnEarlierRendererMarkedMeshedAreStillDrawn) {
    // A renderer made again for the same world finds the flags its predecessor left set; only
    // what it put on the GPU itself counts.
    terrain->ForEachChunk([](voxel::Chunk& c) { c.meshed = true; });
    Settle();
    const Image shot = Draw();
    const Image reference = Image::Load(REFERENCE);
    ASSERT_FALSE(reference.empty());
    EXPECT_LT(CompareImages(shot, reference, 48).fractionOver, 0.01);
}

TEST_F(TerrainRenderTest, AnEditShowsInTheNextFrame) {
    Settle();
    const Image before = Draw();
    // A wall of stone right in front of the eye, on a chunk border, so a neighbour re-meshes too.
    for (int y = 5; y < 12; ++y)
        for (int x = -8; x < 6; ++x) terrain->Set(x, y, 0, "Stone");
    renderer->MarkChanged(voxel::ChunkCoord::OfCell(0, 5, 0));
    renderer->MarkChanged(voxel::ChunkCoord::OfCell(-8, 5, 0));
    renderer->Update(camera.position);  // one frame: no waiting for workers
    const Image after = Draw();
    EXPECT_GT(CompareImages(before, after, 48).fractionOver, 0.2);
    // And removing it again restores the picture.
    for (int y = 5; y < 12; ++y)
        for (int x = -8; x < 6; ++x) terrain->Set(x, y, 0, nullptr);
    renderer->MarkChanged(voxel::ChunkCoord::OfCell(0, 5, 0));
    renderer->MarkChanged(voxel::ChunkCoord::OfCell(-8, 5, 0));
    renderer->Update(camera.position);
    EXPECT_LT(CompareImages(before, Draw(), 48).fractionOver, 0.001);
}

TEST_F(TerrainRenderTest, AnEditReMeshesExactlyTheChunksWhoseMeshesReadTheCell) {
    Settle();
    auto versions = [&] {
        std::map<std::pair<int, int>, std::uint32_t> v;
        for (int x = -1; x <= 1; ++x)
            for (int z = -1; z <= 1; ++z) v[{x, z}] = renderer->meshVersion({x, 0, z}).value_or(0);
        return v;
    };
    const auto before = versions();
    // A block in the corner where four chunks meet: the one across the diagonal shades its corner
    // from it too.
    terrain->Set(15, 5, 15, "Stone");
    renderer->MarkChanged({0, 0, 0}, voxel::CellReaders(voxel::VoxelIndex(15, 5, 15)));
    renderer->Update(camera.position);
    const auto after = versions();
    for (const auto& [c, version] : after) {
        const bool reads = c.first >= 0 && c.second >= 0;
        EXPECT_EQ(version != before.at(c), reads) << c.first << "," << c.second;
    }
}

TEST_F(TerrainRenderTest, NightIsDarkerThanDayAndTheSkyFollows) {
    Settle();
    auto brightness = [](const Image& img) {
        double sum = 0;
        for (std::size_t i = 0; i < img.rgba.size(); i += 4) sum += img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2];
        return sum / static_cast<double>(img.rgba.size());
    };
    terrain->hours = 12;
    const double noon = brightness(Draw());
    terrain->hours = 0;
    const double midnight = brightness(Draw());
    EXPECT_GT(noon, midnight * 3);
}

TEST_F(TerrainRenderTest, ATorchLightsTheChunkAndItsNeighboursOnceTheWorkersHaveLitThemAnew) {
    Settle();
    // On a chunk corner, so the torch's light reaches into the three chunks beside it.
    const glm::vec3 beside(-1.5f, 5.5f, 0.5f);
    EXPECT_EQ(renderer->LightAt(beside).block, 0);
    const auto before = renderer->meshVersion({-1, 0, -1});
    terrain->Set(0, 5, 0, "Torch");
    renderer->MarkChanged({0, 0, 0}, voxel::CellReaders(voxel::VoxelIndex(0, 5, 0)));
    renderer->Update(camera.position);  // the torch shows at once; its light is on the workers
    EXPECT_GT(renderer->relightsPending(), 3u);
    renderer->WaitForJobs();
    renderer->Update(camera.position);
    EXPECT_EQ(renderer->relightsPending(), 0u);
    EXPECT_EQ(renderer->LightAt({0.5f, 5.5f, 0.5f}).block, 14);
    EXPECT_EQ(renderer->LightAt(beside).block, 12) << "two steps away, in the chunk to the west";
    EXPECT_GT(renderer->meshVersion({-1, 0, -1}).value_or(0), before.value_or(0)) << "the diagonal neighbour is lit anew";
    // And taken away again, the light goes with it.
    terrain->Set(0, 5, 0, nullptr);
    renderer->MarkChanged({0, 0, 0}, voxel::CellReaders(voxel::VoxelIndex(0, 5, 0)));
    renderer->Update(camera.position);
    renderer->WaitForJobs();
    renderer->Update(camera.position);
    EXPECT_EQ(renderer->LightAt(beside).block, 0);
}

TEST_F(TerrainRenderTest, FarChunksAreMeshedWithLessDetailAndComeBackWhenTheEyeNears) {
    renderer.reset();
    TerrainSettings settings;
    settings.viewDistance = 4;
    settings.farDistance = 1;
    settings.workerThreads = 2;
    renderer = std::make_unique<TerrainRenderer>(*terrain, settings, rt->log(), rt->assetsDir());
    ASSERT_TRUE(renderer->Init());
    camera.position = {8, 7, 8};  // in chunk (0, 0, 0)
    Settle();
    EXPECT_EQ(renderer->meshIsFar({0, 0, 0}), false);
    EXPECT_EQ(renderer->meshIsFar({1, 0, 1}), true) << "beyond the far distance";
    const std::size_t bytes = renderer->vertexBytes();
    EXPECT_GT(bytes, 0u);
    camera.position = {24, 7, 24};  // into chunk (1, 0, 1)
    Settle();
    EXPECT_EQ(renderer->meshIsFar({1, 0, 1}), false);
    EXPECT_EQ(renderer->meshIsFar({-1, 0, -1}), true);
}

}  // namespace
}  // namespace qs::client
