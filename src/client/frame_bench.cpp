#include "client/frame_bench.h"

#include "client/client_app.h"
#include "client/viewer/viewer_controls.h"
#include "engine/render/camera.h"
#include "engine/runtime.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_world.h"

#include <GL/glew.h>
#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace qs::client {
namespace {

// The local body: every player's copy carries a controller, only the local one is switched on.
voxel::FirstPersonController* LocalBody(Runtime& r) {
    for (auto* c : r.scenes().FindObjectsOfType<voxel::FirstPersonController>())
        if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

constexpr float STILL_SPEED = 0.05f;  // metres per second: a body slower than this stands

double CpuMilliseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

std::string FrameBenchReport::FiguresLine() const {
    return fmt::format(
        "frames {}  frame time median {:.2f} ms  p99 {:.2f} ms  draw calls median {:.0f}  triangles median {:.0f}  "
        "chunks median {:.0f}  cpu median {:.2f} ms  p99 {:.2f} ms  main thread median {:.2f} ms  p99 {:.2f} ms",
        milliseconds.size(), Percentile(milliseconds, 0.5), Percentile(milliseconds, 0.99), Percentile(drawCalls, 0.5),
        Percentile(triangles, 0.5), Percentile(chunksDrawn, 0.5), Percentile(cpuMilliseconds, 0.5),
        Percentile(cpuMilliseconds, 0.99), Percentile(mainThreadMilliseconds, 0.5), Percentile(mainThreadMilliseconds, 0.99));
}

std::string FrameBenchReport::ViewLine() const {
    return fmt::format("view from ({:.1f}, {:.1f}, {:.1f}) yaw {:.0f} pitch {:.0f} at view distance {}: {} chunk meshes "
                       "({:.1f} MB of vertices), {} after {} frames",
                       eye.x, eye.y, eye.z, yaw, pitch, viewDistance, meshes, static_cast<double>(vertexBytes) / 1e6,
                       settled ? "settled" : "NOT settled", settleFrames);
}

bool ViewSettled(ClientApp& app) {
    Runtime& r = app.runtime();
    auto* world = voxel::VoxelWorld::Instance(r);
    Camera* eye = Camera::Main(r);
    TerrainRenderer* terrain = app.terrain();
    if (!world || !eye || !terrain || !world->isInitialized()) return false;
    const voxel::Chunk* here = world->GetChunkAt(glm::dvec3(eye->transform().position()) -
                                                 glm::dvec3(world->pivotOffset.x, 0, world->pivotOffset.z));
    if (!here || !world->IsChunkRendered(*here)) return false;
    if (world->pendingGenerations() != 0 || terrain->jobsInFlight() != 0 || terrain->meshCount() == 0) return false;
    // A host's player falls from its start height onto the island: until it stands, the view is
    // mostly sky and says nothing about drawing the island.
    if (voxel::FirstPersonController* body = LocalBody(r)) {
        if (!body->isGrounded() && !body->isSwimming()) return false;
        const glm::vec3 v = body->velocity();  // a standing body is pressed down: only the horizontal counts
        if (std::hypot(v.x, v.z) > STILL_SPEED) return false;
    }
    return true;
}

FrameBenchReport RunFrameBench(ClientApp& app, const FrameBenchSettings& settings) {
    FrameBenchReport report;
    Runtime& r = app.runtime();
    // Settled, and the same meshes on the GPU for a while: the view has been drawn, not just loaded.
    int steady = 0;
    std::size_t meshes = 0;
    for (; report.settleFrames < settings.settleLimit && steady < settings.steadyFrames; ++report.settleFrames) {
        if (!app.Frame(1.0 / 60.0)) return report;
        app.window().SwapBuffers();
        const bool settled = ViewSettled(app) && app.terrain()->meshCount() == meshes;
        meshes = app.terrain() ? app.terrain()->meshCount() : 0;
        steady = settled ? steady + 1 : 0;
    }
    report.settled = steady >= settings.steadyFrames;
    report.meshes = meshes;
    report.vertexBytes = app.terrain() ? app.terrain()->vertexBytes() : 0;
    report.viewDistance = app.terrain() ? app.terrain()->settings().viewDistance : 0;
    if (Camera* eye = Camera::Main(r)) {
        report.eye = eye->transform().position();
        const glm::vec3 f = eye->transform().forward();
        report.yaw = glm::degrees(std::atan2(f.x, f.z));
        report.pitch = glm::degrees(std::asin(std::clamp(-f.y, -1.0f, 1.0f)));
    }
    voxel::FirstPersonController* body = LocalBody(r);
    if (!body) body = r.scenes().FindObjectOfType<voxel::FirstPersonController>();
    if (body) {
        // The body stands where it settled and turns only by the benchmark's hand.
        body->SetEnabled(false);
        if (auto* controls = body->GetComponent<ViewerControls>()) controls->SetEnabled(false);
    }
    for (int i = 0; i < settings.frames; ++i) {
        // A slow turn on the spot, so the figures cover every direction of the view.
        if (body) body->transform().Rotate({0, 360.0f / static_cast<float>(settings.frames), 0});
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID), main0 = CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        if (!app.Frame(1.0 / 60.0)) break;
        app.window().SwapBuffers();
        glFinish();
        report.milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        report.cpuMilliseconds.push_back(CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
        report.mainThreadMilliseconds.push_back(CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - main0);
        report.drawCalls.push_back(app.lastFrame().drawCalls);
        report.triangles.push_back(static_cast<double>(app.lastFrame().triangles));
        report.chunksDrawn.push_back(app.lastFrame().chunksDrawn);
    }
    return report;
}

}  // namespace qs::client
