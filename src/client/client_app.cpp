#include "client/client_app.h"

#include "engine/app_lifecycle.h"
#include "engine/render/camera.h"
#include "engine/render/render_effects.h"
#include "engine/input/input_state.h"
#include "engine/runtime.h"
#include "engine/ui/screen.h"
#include "client/models/particle_renderer.h"
#include "voxel/keyboard_mouse_input.h"
#include "voxel/voxel_world.h"

#include <GL/glew.h>

#include <chrono>
#include <thread>

namespace qs::client {

// The sum is made in doubles and narrowed last. For x = 1000000.3 and an offset of -1000000 this
// gives about 0.3; narrowing first would round x to 1000000.3125. Height has no offset.
glm::vec3 ScenePosition(const voxel::VoxelWorld& world, const glm::dvec3& position) {
    return glm::vec3(position + glm::dvec3(world.pivotOffset.x, 0, world.pivotOffset.z));
}

ParticleBurst ToRenderBurst(const voxel::VoxelWorld& world, const voxel::ParticleBurst& b) {
    ParticleBurst out;
    out.position = ScenePosition(world, b.position);
    // Chips and debris fall; the world's own styles only tell a hit from a break, and a blast
    // from both.
    out.style = b.style == voxel::ParticleBurst::EXPLOSION ? ParticleRenderer::EXPLOSION : 0;
    out.count = b.count;
    out.strength = b.strength;
    out.colors.keys = {{0, Color(b.colorStart.r, b.colorStart.g, b.colorStart.b, 1)},
                       {1, Color(b.colorEnd.r, b.colorEnd.g, b.colorEnd.b, 1)}};
    return out;
}

ClientApp::ClientApp(Runtime& runtime, ClientSettings settings) : _runtime(runtime), _settings(std::move(settings)) {
    if (_settings.audio.soundsFolder.empty()) _settings.audio.soundsFolder = runtime.assetsDir() + "/sounds";
    _settings.terrain.viewDistance = _settings.graphics.viewDistance;
}

ClientApp::~ClientApp() {
    // The hook goes first so that Render cannot run on parts already destroyed. The window goes
    // last because it owns the GL context the renderers were set up with.
    if (_drawHook) _runtime.RemoveHook(_drawHook);
    DropTerrain();
    _ui.reset();
    _models.reset();
    _audio.reset();
    _window.reset();
}

bool ClientApp::Open() {
    _window = Window::Open(_settings.window, _runtime.log());
    if (!_window) return false;
    _ui = std::make_unique<UiRenderer>(_runtime.log(), _settings.ui, _runtime.assetsDir());
    if (!_ui->Init(_window->sdl(), _window->glContext())) return false;
    _audio = std::make_unique<AudioOutput>(_runtime.log(), _settings.audio);
    _models = std::make_unique<ModelRenderer>(_runtime.log(), _runtime.assetsDir());
    if (!_models->Init()) _models.reset();
    if (_models) _models->particles().SetEffects(_settings.graphics.effects);
    auto& screen = _runtime.Static<ui::Screen>();
    screen.width = _window->width();
    screen.height = _window->height();
    _drawHook = _runtime.AddHook(FrameStage::Draw, [this] { Render(); });
    return true;
}

void ClientApp::DropTerrain() {
    if (auto* world = dynamic_cast<voxel::VoxelWorld*>(_world.Get())) {
        world->chunkRedrawRequested.Unsubscribe(_redrawSubscription);
        world->soundRequested.Unsubscribe(_soundSubscription);
        world->particleBurstRequested.Unsubscribe(_burstSubscription);
    }
    _sceneWorld.reset();
    _terrain.reset();
    _worldTerrain.reset();
    _world.Reset();
}

void ClientApp::FollowWorld() {
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(_runtime);
    // The terrain reads the world's chunks: it goes the moment its world does (a scene change).
    if (world && world == _world.Get() && _terrain) return;
    if (!world && !_terrain) return;
    DropTerrain();
    if (!world) return;
    // The world keeps what the eye can see: a view distance beyond the content's streaming
    // distance would draw the same chunks and fog them sooner.
    world->settings.visibleChunkDistance = std::max(world->settings.visibleChunkDistance, _settings.terrain.viewDistance);
    _worldTerrain = std::make_unique<WorldTerrain>(*world);
    _terrain = std::make_unique<TerrainRenderer>(*_worldTerrain, _settings.terrain, _runtime.log(), _runtime.assetsDir());
    if (!_terrain->Init()) {
        _runtime.log().Error("Terrain cannot be drawn");
        _terrain.reset();
    }
    _sceneWorld = std::make_unique<SceneWorld>(*_worldTerrain, _terrain.get(),
                                               glm::vec3(world->pivotOffset.x, 0, world->pivotOffset.z));
    _world = world;
    // The world announces every change once (an edit, a chunk from the server); the terrain
    // decides which neighbours it re-meshes.
    _redrawSubscription = world->chunkRedrawRequested.Subscribe([this](const voxel::ChunkRedraw& r) {
        if (_terrain) _terrain->MarkChanged(r.chunk.coord(), r.readers);
    });
    _soundSubscription = world->soundRequested.Subscribe([this, world](const voxel::SoundRequest& s) {
        if (_audio) _audio->PlayAt(s.clip, ScenePosition(*world, s.position), 1);
    });
    // Chips of a hit block and the debris of a broken one fly like any other burst.
    _burstSubscription = world->particleBurstRequested.Subscribe([this, world](const voxel::ParticleBurst& b) {
        RenderEffects::Of(_runtime).EmitBurst(ToRenderBurst(*world, b));
    });
}

void ClientApp::Render() {
    if (!_window) return;
    const int w = _window->width(), h = _window->height();
    _stats.Clear();
    FollowWorld();
    const float dt = static_cast<float>(_runtime.clock().deltaTime());
    const Daylight daylight = _terrain ? _terrain->daylight() : Daylight::At(12);
    _view = _sceneView.Compose(_runtime, w, h, dt, daylight, _settings.graphics, _sceneWorld.get(),
                               _models ? &_models->particles() : nullptr);
    const FrameView& view = _view;

    glViewport(0, 0, w, h);
    glClearColor(view.clearColor.r, view.clearColor.g, view.clearColor.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto drawModels = [&] {
        if (_models)
            _models->Draw(_runtime, view.camera, view.light, dt, _stats, _sceneWorld.get(), view.ownBody, view.outline);
    };
    if (_terrain) {
        _terrain->Update(view.camera.position);
        _terrain->Draw(view.camera, view.light, _stats, view.sky, drawModels);
    } else {
        glEnable(GL_DEPTH_TEST);
        drawModels();
    }
    if (_models && view.viewModel)
        _models->DrawViewModel(_runtime, view.camera, view.light, dt, _stats, *view.viewModel, _sceneWorld.get());
    if (_audio) {
        for (const auto& s : RenderEffects::Of(_runtime).TakeSounds())
            if (s.clip) _audio->PlayAt(s.clip->name, s.position, s.volume);
        _audio->SetUnderwater(view.light.underwater);
        _audio->Update(_runtime, view.camera.position, view.camera.rotation);
    }
    if (_ui) _ui->Draw(_runtime, w, h, &_stats.drawCalls, view.overlay);
}

// Reads the back buffer, whose content is undefined after a swap, so call it after Frame and
// before SwapBuffers.
Image ClientApp::Capture() {
    glReadBuffer(GL_BACK);
    return Image::ReadFramebuffer(_window->width(), _window->height());
}

void ClientApp::ReportWindowState() {
    AppLifecycle& lifecycle = AppLifecycle::Of(_runtime);
    // Remembered so that only a change of the paused state is logged, not every frame.
    const bool wasPaused = lifecycle.paused();
    Runtime::Scope current(_runtime);  // the game's handlers run outside Step
    lifecycle.SetWindowState(_window->focused(), _window->minimised());
    if (lifecycle.paused() == wasPaused) return;
    if (!lifecycle.paused()) _runtime.log().Info("Resumed: the window is back in the foreground");
    else _runtime.log().Info("Paused: the window {}", lifecycle.minimised() ? "is minimised" : "lost the focus");
}

bool ClientApp::Frame(double realDelta) {
    if (AppLifecycle::Of(_runtime).quitRequested()) return false;
    auto& input = _runtime.Static<InputState>();
    _input.BeginFrame(input);
    bool toggleFullscreen = false;
    _window->PollEvents([&](const SDL_Event& e) {
        _input.Handle(e, input, _window->width(), _window->height());
        if (_ui) _ui->HandleEvent(e, _runtime, _window->height(), !_window->pointerLocked());
        if (e.type == SDL_KEYDOWN && !e.key.repeat &&
            (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
             (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT))))
            toggleFullscreen = true;
    });
    if (_window->closeRequested()) return false;
    ReportWindowState();
    if (toggleFullscreen) _window->ToggleFullscreen();
    auto& screen = _runtime.Static<ui::Screen>();
    screen.width = _window->width();
    screen.height = _window->height();
    // The game asks for the pointer (mouse look) or gives it to the UI; focus loss always frees it.
    _window->SetPointerLocked(input.cursorLocked && input.focused);
    _window->SetPointerVisible(input.cursorVisible);
    const bool wantText = UiRenderer::WantsText(_runtime);
    if (wantText != _textInput) {
        _textInput = wantText;
        if (wantText) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
    if (auto* world = voxel::VoxelWorld::Instance(_runtime))
        if (auto* km = dynamic_cast<voxel::KeyboardMouseInput*>(world->input())) SdlInput::WriteDevices(input, km->devices);

    _runtime.Step(_settings.fixedTimestep ? 1.0 / 60.0 : realDelta);

    _last.drawCalls = _stats.drawCalls;
    _last.triangles = _stats.triangles;
    _last.chunksDrawn = _stats.chunksDrawn;
    return !AppLifecycle::Of(_runtime).quitRequested();
}

// Each delta runs from one frame start to the next and so includes the time slept for the cap.
// exitAfter is tested after a frame, so even a tiny value lets one frame through.
void ClientApp::Run(const std::atomic<bool>& stop, double exitAfter, const std::function<bool()>& keepGoing) {
    using clock = std::chrono::steady_clock;
    auto previous = clock::now();
    const auto start = previous;
    while (!stop.load() && (!keepGoing || keepGoing())) {
        const auto frameStart = clock::now();
        const double delta = std::chrono::duration<double>(frameStart - previous).count();
        previous = frameStart;
        if (!Frame(delta)) break;
        _window->SwapBuffers();
        _last.seconds = std::chrono::duration<double>(clock::now() - frameStart).count();
        if (exitAfter > 0 && std::chrono::duration<double>(clock::now() - start).count() >= exitAfter) break;
        if (_settings.fpsCap > 0) {
            // The deadline counts from the start of the frame. At a cap of 50 a frame is due after
            // 20 ms: 8 ms of work sleeps 12, while 25 ms of work does not sleep, and the lost 5 ms
            // are not made up later.
            const auto due = frameStart + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / _settings.fpsCap));
            std::this_thread::sleep_until(due);
        }
    }
}

}  // namespace qs::client
