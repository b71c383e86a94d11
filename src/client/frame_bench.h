// The frame benchmark of `--bench-frames`: it waits until the view is what a player sees — the
// local body standing (or swimming) and still, the terrain around the eye generated, meshed and
// drawn for a while — then renders frames turning on the spot and prints their figures and the
// view they were measured from.
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qs::client {

class ClientApp;

struct FrameBenchSettings {
    int frames = 600;        // frames measured
    int settleLimit = 6000;  // frames waited at most for a settled view before measuring anyway
    int steadyFrames = 60;   // frames the view must stay settled before measuring
};

// What one measured run saw.
struct FrameBenchReport {
    std::vector<double> milliseconds, drawCalls, triangles, chunksDrawn;
    // CPU time the whole process spent on each frame (every thread): on a machine others share,
    // it changes far less with their load than the wall-clock frame time does.
    std::vector<double> cpuMilliseconds;
    // CPU time of the thread that runs the game and issues the draws: the part of a frame the
    // rasteriser's threads cannot share.
    std::vector<double> mainThreadMilliseconds;
    int settleFrames = 0;  // frames waited before measuring
    bool settled = false;  // false: the limit was reached first
    glm::vec3 eye{0.0f};
    float yaw = 0, pitch = 0;  // degrees at the start of the turn
    int viewDistance = 0;      // chunks
    std::size_t meshes = 0;    // chunk meshes on the GPU when measuring began
    std::size_t vertexBytes = 0;  // their vertex data

    // "frames 600  frame time median 9.1 ms  p99 14.0 ms  draw calls median 105  triangles median 62000  chunks median 80
    // cpu median 20.3 ms  p99 31.0 ms  main thread median 6.1 ms  p99 8.0 ms"
    std::string FiguresLine() const;
    // "view from (12.5, 41.0, -3.2) yaw 30 pitch 5 at view distance 8: 240 chunk meshes (3.1 MB of
    // vertices), settled after 412 frames"
    std::string ViewLine() const;
};

// The p-quantile (0..1) of `values`, nearest rank.
double Percentile(std::vector<double> values, double p);

// Whether the view counts as settled this frame: the eye's own chunk and every chunk within the
// view distance drawn, nothing generating or meshing, and the local body (when one walks) on the
// ground or in water without moving.
bool ViewSettled(ClientApp& app);

FrameBenchReport RunFrameBench(ClientApp& app, const FrameBenchSettings& settings);

}  // namespace qs::client
