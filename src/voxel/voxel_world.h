// The voxel world: one per game scene. Streams chunks around the current player (client) or the
// objects that live in the world (server), generated on a worker pool and committed on the main
// thread a bounded number per frame; answers voxel, terrain, water and biome queries; places and
// damages voxels; raises the initialised, chunk-changed and voxel-damaged events; carries the
// raw chunk data of chunk synchronisation; saves and loads; and routes messages to the HUD.
#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "engine/physics/voxel_solids.h"
#include "voxel/chunk_faces.h"
#include "voxel/chunk_store.h"
#include "voxel/content_catalogue.h"
#include "voxel/detail_generator.h"
#include "voxel/input_controller.h"
#include "voxel/terrain_generator.h"
#include "voxel/voxel_hit_info.h"
#include "voxel/voxel_ui.h"
#include "voxel/world_save.h"

#include <glm/vec4.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::voxel {

class ChunkStreamer;
class SaveWriter;
class VoxelPlayer;
class VoxelWorldObject;

struct VoxelWorldSettings {
    int visibleChunkDistance = 6;  // chunks around the current player a client keeps (horizontal)
    int initialChunkDistance = 2;  // chunks around the start that must be ready before initialised
    bool unloadFarChunks = true;   // unmodified chunks beyond reach are dropped
    int unloadMargin = 2;          // chunks past the visible distance before unloading
    double keepAskedChunks = 30;   // seconds a chunk asked for by position stays loaded
    int maxCommitsPerFrame = 48;   // generated chunks moved into the world per frame
    double commitBudget = 0.004;   // seconds of main-thread work per frame for commits
    double saveBudget = 0.001;     // seconds per frame spent copying chunks into a save under way
    int maxRequestsPerFrame = 256;  // new generation jobs queued per frame
    int workerThreads = 0;         // 0: every usable CPU but one
    bool serverMode = false;       // no meshing: a chunk is ready once committed
    glm::dvec3 startPosition{0, 0, 0};  // where the world grows first when no player exists yet
    std::string saveName = "default";   // letters, digits, '_' and '-', at most 64
    std::string saveFolder;             // empty: <data dir>/saves
    std::string defaultPickupSound = "pickup";  // for items without a pickup sound of their own
    // Shaders of the world's model materials; the first is the opaque textured one that spawned
    // creatures are given so they draw in one batch with the world.
    std::vector<std::string> modelShaders{"voxel/model_textured_opaque", "voxel/model_textured_cutout",
                                          "voxel/model_colored"};
    // HUD settings, read by the game's HUD.
    bool consoleEnabled = true, debugWindowEnabled = true, inventoryEnabled = true, statusBarEnabled = true;
    bool showFps = false;
    // Dark enough under the log that its dark green and orange lines read over grass and sand.
    glm::vec4 consoleBackgroundColor{0, 0, 0, 0.78f}, statusBarBackgroundColor{0, 0, 0, 0.4f};
};

// What an edit does besides changing cells. Each caller says what it wants of this one edit: a
// server applying a hit leaves the item to its own networked drop and the chips to the clients.
struct EditEffects {
    bool dropItems = true;    // a broken collectable voxel raises collectableDropped
    bool raiseEvents = true;  // voxelDamaged and chunkChanged, which chunk synchronisation hears
    bool particles = true;
    bool sound = true;
};

struct PlaceOptions {
    bool playSound = true;
    std::uint32_t tint = WHITE_TINT;  // 0xRRGGBBAA
    float amount = 1;                 // 0..1; water and partial blocks
    int textureRotation = 0;          // quarter turns about the vertical
    bool refresh = true;              // announce the change for a redraw
    bool raiseEvents = true;          // chunkChanged
};

// One announcement per change of a chunk's cells. `readers` are the chunks whose meshes read the
// changed cells (the chunk itself, and the neighbours across the faces, edges and corners those
// cells lie on): a reader of neighbouring cells (the terrain mesher) redraws them, and no others.
struct ChunkRedraw {
    Chunk& chunk;
    NeighbourMask readers = ONLY_ITSELF;
};

struct ParticleBurst {
    // Styles of the world's own bursts: the chips of a hit block, the debris of a broken one, a
    // blast (its strength is the blast's radius).
    static constexpr int BROKEN = 1, HIT = 2, EXPLOSION = 3;
    glm::dvec3 position;
    int style = 0;
    int count = 10;
    float strength = 1;
    glm::vec3 colorStart{1, 1, 1}, colorEnd{1, 1, 1};  // gradient over the particle's life
};

struct SoundRequest {
    std::string clip;
    glm::dvec3 position;
};

// Asked of physics by ray casts that include colliders; set by whoever owns the colliders.
using ColliderRayCaster = std::function<bool(const glm::dvec3& origin, const glm::vec3& direction, double maxDistance,
                                             const RayCastOptions& options, VoxelHitInfo& hit)>;

enum class ChunkFilter : std::uint8_t { All, Modified };

class VoxelWorld : public qs::Component, public qs::IVoxelSolids {
public:
    VoxelWorld();
    ~VoxelWorld() override;

    static VoxelWorld* Instance(qs::Runtime& runtime);

    VoxelWorldSettings settings;

    // --- content and world definition
    ContentCatalogue& content() const { return *_content; }
    // Chooses the world; terrain generated afterwards follows it (the game edits island steps).
    void SetWorld(const WorldDefinition& world);
    const WorldDefinition& world() const { return _world; }
    // Radius and slope of the first island step, for terrain generated from now on; false (and
    // nothing changes) when the world has no island step.
    bool SetIslandParameters(double radius, double slope);
    const TerrainGenerator& generator() const { return *_generator; }

    // --- lifecycle
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    bool isInitialized() const { return _initialized; }
    qs::Event<> initialized;

    // --- chunks
    Chunk* GetChunk(ChunkCoord c) const { return _store.Find(c); }
    // The chunk holding `pos`; with `create`, a missing chunk is made and queued first in line
    // (its neighbours after it). A chunk asked for stays loaded for keepAskedChunks seconds, so a
    // caller may hold it across frames while it waits for the chunk to be ready.
    Chunk* GetChunkAt(const glm::dvec3& pos, bool create = false);
    void GetChunks(ChunkFilter filter, std::vector<Chunk*>& out) const;
    const ChunkStore& chunks() const { return _store; }
    std::size_t pendingGenerations() const;
    // Announce the chunk once on chunkRedrawRequested: for its own cells only, or with every face
    // changed (its whole content was replaced), so whoever draws redraws the neighbours too.
    // Nothing is announced on a server.
    void RedrawChunk(Chunk& chunk, bool refreshMesh = true);
    void RedrawChunkAndNeighbours(Chunk& chunk, bool refreshMesh = true);
    qs::Event<const ChunkRedraw&> chunkRedrawRequested;  // the client's terrain renderer subscribes
    // Rendered: on the GPU of the terrain renderer (which alone sets Chunk::meshed); where nothing
    // draws (a server, a client or tool without a renderer) as soon as it is generated.
    bool IsChunkRendered(const Chunk& chunk) const;
    Chunk* currentChunk() const;

    // --- raw chunk data (chunk synchronisation)
    std::vector<std::uint8_t>& rawBuffer() { return _rawBuffer; }
    // The whole chunk (version 1, as saves keep it). Bytes written into `buffer` (grown to the
    // format's maximum size when smaller).
    std::size_t GetChunkRawData(const Chunk& chunk, std::vector<std::uint8_t>& buffer) const;
    // For a peer that grows the same terrain: the chunk's difference from its generated cells
    // (version 2), or the whole chunk when that is smaller. Bytes written, as above.
    std::size_t GetChunkChanges(const Chunk& chunk, std::vector<std::uint8_t>& buffer) const;
    // Either version, for the chunk at `coord`, which is grown first when this copy has not grown
    // it (a difference needs the generated cells). Everything is checked before the chunk is
    // touched, or even made: null, with a warning line, when the data is refused. The chunk
    // counts as modified afterwards and the meshes that read a changed cell are redrawn.
    Chunk* SetChunkRawData(ChunkCoord coord, const std::uint8_t* data, std::size_t size);
    // Every change of a chunk's cells counts one up; a chunk keeps the count of its last change,
    // so a peer can be told only what changed since it last heard.
    std::uint64_t changeCount() const { return _changeCount; }

    // --- voxels
    Cell GetVoxel(const glm::dvec3& pos, Chunk** chunk = nullptr, int* index = nullptr) const;
    const VoxelDefinition* GetVoxelDefinition(const glm::dvec3& pos) const;
    static glm::dvec3 SnapToCell(const glm::dvec3& pos);  // centre of the cell holding pos
    static glm::dvec3 VoxelCenter(const Chunk& chunk, int index);
    // Sets the cell at `pos` to `type` (none: empty). False when the position is outside the
    // world's vertical range.
    bool PlaceVoxel(const glm::dvec3& pos, const VoxelDefinition* type, const PlaceOptions& options = {});
    // Uses up resistance points; true when the voxel broke (exactly when the damage reaches what
    // is left). `effects` say whether a broken collectable voxel raises collectableDropped, and
    // whether the hit raises events, bursts into chips and sounds.
    bool DamageVoxel(const VoxelHitInfo& hit, int damage, const EditEffects& effects = {});
    // What a copy that does not apply a hit itself shows of it: the chips, or the debris and the
    // destruction sound when the damage breaks the voxel as this copy holds it. Nothing changes;
    // true when it would break.
    bool ShowVoxelDamage(const VoxelHitInfo& hit, int damage);
    int GetResistancePointsLeft(const Chunk& chunk, int index) const;
    // Damages every voxel within `radius` of `center`, fully at the centre and less toward the
    // edge; answers the number broken. A blast drops nothing, bursts and sounds nothing of its own
    // (the bomb does); of `effects` only raiseEvents counts.
    int DamageBlocksInRadius(const glm::dvec3& center, int damage, float radius, const EditEffects& effects = {});
    // Voxel DDA, passing voxels below the minimum opacity and water, combined with colliders.
    bool RayCast(const glm::dvec3& origin, const glm::vec3& direction, double maxDistance, VoxelHitInfo& hit,
                 const RayCastOptions& options = {}) const;
    void SetColliderRayCaster(ColliderRayCaster caster) { _colliderCaster = std::move(caster); }
    // Would a voxel of `type` at the cell of `pos`, turned by 90 * rotation degrees, overlap a
    // collider on the physics voxel layer or the bounds of a world object on the voxel layer?
    // `ignore`: an object (and what is below it) that does not count, such as the builder.
    bool VoxelOverlapsObjects(const glm::dvec3& pos, const VoxelDefinition* type, int rotation,
                              const qs::Transform* ignore = nullptr) const;
    // The crosshair: what the ray from the camera hits (kept until the next update).
    void UpdateCrosshair(const glm::dvec3& origin, const glm::vec3& forward, double range);
    VoxelHitInfo crosshairHit;
    VoxelHitInfo lastHit;  // the last voxel damaged
    bool buildMode = false;  // placed blocks are not spent; the input's Build button switches it

    // --- terrain, water, biomes
    // Top of the ground (or of the water above it, with includeWater) in the column of `pos`.
    double GetTerrainHeight(const glm::dvec3& pos, bool includeWater = false) const;
    bool IsWaterAt(const glm::dvec3& pos) const;
    double GetWaterDepth(const glm::dvec3& pos) const;
    int waterLevel() const { return _world.waterLevel; }
    const BiomeDefinition* GetBiome(const glm::dvec3& pos) const;
    int GetLightLevel(const glm::dvec3& pos) const;  // 0..15, sunlight through opacity above

    // --- random values: position-seeded (same answer everywhere) and a seeded sequence
    float GetRandomValue(const glm::dvec3& pos) const;
    void SetRandomSeed(std::uint64_t seed) { _rng = seed * 2 + 1; }
    std::uint32_t RandomNext();
    int RandomInt(int maxExclusive);  // 0 .. max-1; 0 when max <= 0
    int RandomRange(int min, int maxExclusive);
    float RandomFloat();  // 0..1

    float timeOfDay = 12;               // hours, 0..24
    // The light the local player carries (the Light button switches it): what the client draws
    // within `radius` of `position` (world coordinates) is lit by it, more the nearer it is.
    struct CarriedLight {
        bool on = false;
        glm::dvec3 position{0, 0, 0};
        float radius = 10;  // units
    };
    CarriedLight characterLight;
    glm::dvec3 pivotOffset{0, 0, 0};    // scene position = world position + offset (x and z)

    // --- events
    qs::Event<Chunk&> chunkChanged;
    qs::Event<Chunk&, int> voxelDamaged;
    qs::Event<const VoxelDefinition&, const glm::dvec3&> collectableDropped;
    qs::Event<const ParticleBurst&> particleBurstRequested;
    qs::Event<const SoundRequest&> soundRequested;
    void AddParticleBurst(const ParticleBurst& burst) { particleBurstRequested.Invoke(burst); }
    void PlayDestructionSound(const std::string& clip, const glm::dvec3& pos);

    // --- detail generators
    void AddDetailGenerator(IDetailGenerator& generator);
    void RemoveDetailGenerator(IDetailGenerator& generator);
    bool detailGeneration = false;
    // Switches detail generation on and gives the generators every chunk grown before, which
    // they have not seen yet: what grew in the frames before the switch is not left bare.
    void StartDetailGeneration();

    // --- players, objects, input, HUD
    VoxelPlayer* currentPlayer() const;
    void Track(VoxelWorldObject& object);
    void Untrack(VoxelWorldObject& object);
    void SetInputController(std::unique_ptr<InputController> input);
    InputController* input() const { return _input.get(); }
    void SetUI(IVoxelUI* ui);
    IVoxelUI* ui() const { return _ui; }
    void ShowMessage(const std::string& text, float displayTime = 4, bool flash = true, bool openConsole = false);
    void ShowPlayerMessage(const std::string& playerName, TextType type, float displayTime = 4, bool flash = true,
                           bool openConsole = false);
    void ShowLoadingProgress(bool visible, TextType type, float progress);

    bool IsModelShader(const std::string& shader) const;
    const std::string& modelShader() const;  // the opaque textured model shader

    // --- saves
    // Starts saving every modified chunk under `name` (empty: settings.saveName), as they are now:
    // their cells are copied a budget's worth per frame (a chunk that is about to change before
    // its turn first), then encoded, compressed and written on a worker. False when a save is
    // running or the name is not allowed.
    bool SaveGame(const std::string& name = "");
    bool isSaving() const;
    // Blocks until a running save is written, then reports it (quitting, tools, tests).
    void FinishSave();
    qs::Event<const SaveReport&> saveFinished;  // on the main thread, once per save started
    // Replaces the modified chunks with the saved ones. False (and nothing changes) when there is
    // no readable save or one of its chunks is bad.
    bool LoadGame(const std::string& name = "");
    // The number of the last save written or loaded; the next save is one more.
    std::uint64_t lastSaveNumber() const { return _lastSaveNumber; }
    std::string SavePath(const std::string& name) const;  // empty when the name is not allowed
    // <folder>/<name>.qsworld, or empty when the name is not allowed or there is no folder.
    static std::string SavePathIn(const std::string& folder, const std::string& name);
    static std::string SaveFolderOf(const std::string& dataDir);  // <data dir>/saves

    // --- IVoxelSolids
    bool IsSolid(int x, int y, int z) const override;
    bool IsWater(int x, int y, int z) const override;
    bool IsNavigable(int x, int y, int z) const override;

    // Blocks until every queued chunk is generated and committed (tools, tests, shutdown).
    void FinishPendingGeneration();
    // Blocks until the workers have finished what is queued; the next frames commit it. Lets a
    // test step frames without racing the worker threads.
    void WaitForWorkers();

private:
    friend class ChunkStreamer;
    void CommitGenerated(Chunk& target, Chunk&& generated);
    void RefreshNavigable(ChunkCoord c);
    void NoteChange(Chunk& chunk, bool raiseEvents);
    void RequestRedraw(Chunk& chunk, NeighbourMask readers);
    void ShowHit(const VoxelDefinition& type, const VoxelHitInfo& hit, const glm::dvec3& centre, bool broken,
                 const EditEffects& effects);
    void RequestAround(const glm::dvec3& pos, int radius);
    void UnloadFar();
    void CheckInitialized();
    bool GenerateNow(Chunk& chunk);
    void PollSave();
    // Every edit calls it before it changes a chunk: a save under way copies the chunk first.
    void BeforeChange(const Chunk& chunk);
    bool InVerticalRange(int cy) const { return cy >= _world.minChunkY && cy <= _world.maxChunkY; }
    // The chunk physics and navigation asked for last (main thread only, like those callers).
    Chunk* SolidsChunk(ChunkCoord c) const;
    struct SolidsCache {
        ChunkCoord coord;
        Chunk* chunk = nullptr;
        std::uint64_t revision = 0;
        bool valid = false;
    };
    mutable SolidsCache _solidsCache;

    ContentCatalogue* _content = nullptr;
    WorldDefinition _world;
    bool _worldChosen = false;
    std::shared_ptr<const TerrainGenerator> _generator;
    ChunkStore _store;
    std::unique_ptr<ChunkStreamer> _streamer;
    std::unique_ptr<SaveWriter> _saver;
    std::uint64_t _lastSaveNumber = 0;
    std::chrono::steady_clock::time_point _saveStarted;
    std::vector<std::uint8_t> _rawBuffer;
    std::vector<IDetailGenerator*> _details;
    int _nextDetailIndex = 0;
    bool _detailsStarted = false;
    std::vector<qs::Handle<VoxelWorldObject>> _tracked;
    std::unique_ptr<InputController> _input;
    IVoxelUI* _ui = nullptr;
    ColliderRayCaster _colliderCaster;
    std::uint64_t _inputHook = 0;
    bool _hasInputHook = false;
    std::uint64_t _workerWait = 0;  // the runtime's wait for this world's generation and save threads
    bool _hasWorkerWait = false;
    bool _started = false;
    bool _initialized = false;
    std::uint64_t _rng = 0x9E3779B97F4A7C15ull;
    std::uint64_t _changeCount = 0;
};

}  // namespace qs::voxel
