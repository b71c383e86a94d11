// One windowed client process: the runtime with its window, terrain, UI, sound and input, and
// the loop that steps and draws them. Screenshots and frame benchmarks run through it too.
#pragma once

#include "client/audio/audio_output.h"
#include "client/gl/image.h"
#include "client/graphics_settings.h"
#include "client/models/model_renderer.h"
#include "client/window/sdl_input.h"
#include "client/terrain/terrain_renderer.h"
#include "client/ui/ui_renderer.h"
#include "client/window/window.h"
#include "client/terrain/world_terrain.h"
#include "client/scene_view.h"
#include "client/scene_world.h"
#include "engine/object.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs {
class Runtime;
}
namespace qs {
struct ParticleBurst;
}
namespace qs::voxel {
class VoxelWorld;
struct ParticleBurst;
}

namespace qs::client {

struct ClientSettings {
    WindowSettings window;
    GraphicsSettings graphics;  // the view distance here is the terrain's
    TerrainSettings terrain;
    UiSettings ui;
    AudioSettings audio;
    double fpsCap = 0;         // frames per second at most; 0: none beyond vsync
    bool fixedTimestep = false;  // step game time by exactly 1/60 s per frame (screenshots, benchmarks)
};

// A world position of `world` in the scene, and one of its particle bursts as the renderer draws it.
glm::vec3 ScenePosition(const voxel::VoxelWorld& world, const glm::dvec3& position);
ParticleBurst ToRenderBurst(const voxel::VoxelWorld& world, const voxel::ParticleBurst& burst);

struct FrameFigures {
    double seconds = 0;  // whole frame: events, step, drawing, swap
    int drawCalls = 0;
    std::uint64_t triangles = 0;
    int chunksDrawn = 0;
};

class ClientApp {
public:
    ClientApp(Runtime& runtime, ClientSettings settings);
    ~ClientApp();

    // Window and GL; false (logged) when no context can be made.
    bool Open();
    // One frame: events, Step, drawing, swap. False once the window was closed or the game asked
    // to quit (the frame that asked is still stepped).
    bool Frame(double realDelta);
    // Runs frames until `stop`, a closed window, a quit request, `exitAfter` seconds (0: never),
    // or `keepGoing` answering false.
    void Run(const std::atomic<bool>& stop, double exitAfter, const std::function<bool()>& keepGoing = {});

    Window& window() { return *_window; }
    Runtime& runtime() { return _runtime; }
    const FrameFigures& lastFrame() const { return _last; }
    TerrainRenderer* terrain() { return _terrain.get(); }
    AudioOutput* audio() { return _audio.get(); }
    const FrameView& lastView() const { return _view; }
    std::size_t particleCount() const { return _models ? _models->particleCount() : 0; }
    // The last drawn picture, read back before it was shown.
    Image Capture();

private:
    void Render();
    // Tells the application's lifecycle whether the window is in the background.
    void ReportWindowState();
    void FollowWorld();
    void DropTerrain();

    Runtime& _runtime;
    ClientSettings _settings;
    std::unique_ptr<Window> _window;
    std::unique_ptr<UiRenderer> _ui;
    std::unique_ptr<AudioOutput> _audio;
    std::unique_ptr<ModelRenderer> _models;
    SdlInput _input;
    std::unique_ptr<WorldTerrain> _worldTerrain;
    std::unique_ptr<TerrainRenderer> _terrain;
    std::unique_ptr<SceneWorld> _sceneWorld;
    SceneView _sceneView;
    FrameView _view;
    Handle<Component> _world;  // the voxel world the terrain belongs to
    std::uint64_t _redrawSubscription = 0, _soundSubscription = 0, _burstSubscription = 0;
    std::uint64_t _drawHook = 0;
    bool _textInput = false;
    RenderStats _stats;
    FrameFigures _last;
};

}  // namespace qs::client
