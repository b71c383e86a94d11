#include "voxel/voxel_world.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/ui/rich_text.h"
#include "voxel/chunk_difference.h"
#include "voxel/chunk_streamer.h"
#include "voxel/keyboard_mouse_input.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/save_writer.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world_object.h"
#include "voxel/world_save.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <unordered_set>

namespace qs::voxel {

namespace {
struct WorldSlot {
    qs::Handle<VoxelWorld> world;
};


// The name becomes part of a file path, so dots and slashes are refused and it cannot lead out of
// the save folder: "base_2" passes, "../base" does not. 64 characters pass, 65 fail.
bool SaveNameAllowed(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}
}  // namespace

VoxelWorld::VoxelWorld() : _rawBuffer(RAW_CHUNK_MAX_SIZE) {}

// Defined here because the header only forward-declares ChunkStreamer and SaveWriter, and a
// unique_ptr needs the complete type to delete its object.
VoxelWorld::~VoxelWorld() = default;

VoxelWorld* VoxelWorld::Instance(qs::Runtime& runtime) { return runtime.Static<WorldSlot>().world.Get(); }

void VoxelWorld::Awake() {
    runtime().Static<WorldSlot>().world = this;
    _content = &ContentCatalogue::Of(runtime());
    // A controller set before Awake is kept; keyboard and mouse are only the default.
    if (!_input) _input = std::make_unique<KeyboardMouseInput>();
    _input->Initialize();
    _inputHook = runtime().AddHook(qs::FrameStage::InputUpdate, [this] {
        // SetInputController may have put in a null controller since the hook was added.
        if (!_input) return;
        _input->Update(static_cast<float>(runtime().clock().realtimeSinceStartup()));
        // Build mode (placed blocks are not spent) is the world's own switch, on its own key.
        if (_input->enabled && _input->GetButtonDown(InputButtonNames::Build)) buildMode = !buildMode;
    });
    _hasInputHook = true;
    // Physics and navigation read solid cells from this world; colliders join the world's rays.
    qs::PhysicsWorld& physics = qs::PhysicsWorld::Of(runtime());
    physics.SetVoxels(this, LifeCell());
    _colliderCaster = [this](const glm::dvec3& origin, const glm::vec3& direction, double maxDistance,
                             const RayCastOptions& options, VoxelHitInfo& hit) {
        qs::PhysicsWorld& p = qs::PhysicsWorld::Of(runtime());
        qs::QueryOptions q;
        // This caster answers for colliders only; the world's own ray cast walks the voxels, so
        // physics must not test them as well.
        q.hitVoxels = false;
        q.layerMask = static_cast<qs::LayerMask>(options.layerMask);
        if (options.hitTriggers) q.triggers = qs::QueryTriggerInteraction::Collide;
        if (options.colliderMode == ColliderMode::IgnoreObject && options.ignore) q.ignoreRoot = &options.ignore->transform();
        // Physics works in scene positions and the caller in world positions, so the offset is
        // added to the origin and taken off the hit point. With an x offset of 1000, world x 5 is
        // cast from 1005, and a hit at 1008 is reported as 8. Distance and normal need no change.
        const glm::dvec3 pivot(pivotOffset.x, 0, pivotOffset.z);
        qs::RaycastHit r;
        if (!p.Raycast(glm::vec3(origin + pivot), direction, static_cast<float>(maxDistance), r, q) || !r.collider) return false;
        hit.hit = true;
        hit.distance = r.distance;
        hit.point = glm::dvec3(r.point) - pivot;
        hit.normal = r.normal;
        hit.collider = &r.collider->gameObject();
        return true;
    };
}

bool VoxelWorld::IsModelShader(const std::string& shader) const {
    return std::find(settings.modelShaders.begin(), settings.modelShaders.end(), shader) != settings.modelShaders.end();
}

const std::string& VoxelWorld::modelShader() const {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::string none;
    return settings.modelShaders.empty() ? none : settings.modelShaders.front();
}

// May be called before Start, which then keeps this choice. Chunks already generated stay as they
// are; only later generation uses the new definition.
void VoxelWorld::SetWorld(const WorldDefinition& world) {
    if (!_content) _content = &ContentCatalogue::Of(runtime());
    _world = world;
    // A difference of 31 means 32 layers, so 0..31 is accepted and 0..32 falls back to 0..7. A
    // lowest layer under -32 or above 32 falls back too.
    if (_world.maxChunkY < _world.minChunkY || _world.maxChunkY - _world.minChunkY > 31 || std::abs(_world.minChunkY) > 32) {
        runtime().log().Warning("World '{}' asks for chunk layers {}..{}; using 0..7", _world.name, _world.minChunkY,
                                _world.maxChunkY);
        _world.minChunkY = 0;
        _world.maxChunkY = 7;
    }
    _worldChosen = true;
    // A new generator is made rather than the old one changed: requests already handed to the
    // streamer share the old one, which worker threads may be reading.
    _generator = std::make_shared<const TerrainGenerator>(_world, *_content);
    // SetRandomSeed stores twice the seed plus one, so the state starts odd: seed 5 gives 11, and
    // seed 0 still gives 1.
    SetRandomSeed(static_cast<std::uint32_t>(_world.seed));
}

bool VoxelWorld::SetIslandParameters(double radius, double slope) {
    // Edited as a copy, so a world without an island step keeps both its definition and its
    // generator.
    WorldDefinition edited = _world;
    if (!edited.SetIslandParameters(radius, slope)) return false;
    _world = std::move(edited);
    if (_content) _generator = std::make_shared<const TerrainGenerator>(_world, *_content);
    return true;
}

void VoxelWorld::Start() {
    if (!_worldChosen) {
        if (_content->worlds().empty()) {
            runtime().log().Error("No world definitions in the content; the voxel world stays empty");
            SetWorld(WorldDefinition{});
        } else {
            SetWorld(_content->worlds().front());
        }
    }
    _streamer = std::make_unique<ChunkStreamer>(settings.workerThreads);
    _saver = std::make_unique<SaveWriter>();
    _workerWait = runtime().AddWorkerWait([this] { WaitForWorkers(); });
    _hasWorkerWait = true;
    for (auto* o : runtime().scenes().FindObjectsOfType<VoxelWorldObject>()) Track(*o);
    _started = true;
    if (_ui) _ui->InitUI();
    for (IDetailGenerator* d : _details) d->Init(*this);
    _detailsStarted = true;
    runtime().log().Info("Voxel world '{}' seed {} on {} generation threads", _world.name, _world.seed,
                         _streamer->threadCount());
}

void VoxelWorld::OnDestroy() {
    if (_hasInputHook) runtime().RemoveHook(_inputHook);
    _hasInputHook = false;
    if (_hasWorkerWait) runtime().RemoveWorkerWait(_workerWait);
    _hasWorkerWait = false;
    FinishSave();
    qs::PhysicsWorld& physics = qs::PhysicsWorld::Of(runtime());
    if (physics.voxels() == this) physics.SetVoxels(nullptr);
    _streamer.reset();  // joins the workers before the store goes away
    auto& slot = runtime().Static<WorldSlot>();
    if (slot.world.Get() == this) slot.world.Reset();
}

void VoxelWorld::Update() {
    if (!_started) return;
    // The world grows around the current player, the start, and every object living in it.
    if (VoxelPlayer* p = currentPlayer()) {
        glm::dvec3 pos = glm::dvec3(p->transform().position());
        RequestAround(pos - glm::dvec3(pivotOffset.x, 0, pivotOffset.z), settings.visibleChunkDistance);
    }
    RequestAround(settings.startPosition, settings.initialChunkDistance);
    std::erase_if(_tracked, [](const qs::Handle<VoxelWorldObject>& h) { return !h; });
    for (auto& h : _tracked) {
        glm::dvec3 pos = glm::dvec3(h->transform().position()) - glm::dvec3(pivotOffset.x, 0, pivotOffset.z);
        ChunkCoord c = ChunkCoord::OfPosition(pos);
        glm::ivec3 e = h->chunkExtents;
        for (int z = c.z - e.z; z <= c.z + e.z; ++z)
            for (int x = c.x - e.x; x <= c.x + e.x; ++x) {
                std::vector<ChunkCoord> column;
                for (int y = c.y - e.y; y <= c.y + e.y; ++y) {
                    if (!InVerticalRange(y)) continue;
                    Chunk& chunk = _store.GetOrCreate({x, y, z});
                    if (chunk.generated || chunk.pendingGeneration) continue;
                    chunk.pendingGeneration = true;
                    column.push_back(chunk.coord());
                }
                _streamer->Request(std::move(column), _generator, false);
            }
    }
    _streamer->Commit(*this, settings.maxCommitsPerFrame, settings.commitBudget);
    if (settings.unloadFarChunks && runtime().clock().frameCount() % 30 == 0) UnloadFar();
    PollSave();
    CheckInitialized();
}

void VoxelWorld::RequestAround(const glm::dvec3& pos, int radius) {
    ChunkCoord centre = ChunkCoord::OfPosition(pos);
    // Keep the queue short so that chunks near a moving player are not stuck behind far ones.
    const int maxInFlight = std::max(64, _streamer->threadCount() * 16);
    // With 8 threads the limit is 128; if 100 are in flight, the budget is 28. It is tested before
    // each column, so with 8 missing chunks per column it runs 28, 20, 12, 4, -4: four columns are
    // queued, going over by less than one column.
    int budget = std::min(settings.maxRequestsPerFrame, maxInFlight - _streamer->inFlight());
    if (budget <= 0) return;
    struct Want {
        int d;
        int x, z;
    };
    std::vector<Want> wants;
    for (int dz = -radius; dz <= radius; ++dz)
        for (int dx = -radius; dx <= radius; ++dx) {
            int d = dx * dx + dz * dz;
            // The extra radius rounds the disc out a little. For radius 2 the limit is 6: offset
            // (2, 1) gives 5 and is in, (2, 2) gives 8 and is out, leaving 21 of 25 columns.
            // CheckInitialized must use the same shape, or it could wait for columns not requested
            // here.
            if (d > radius * radius + radius) continue;
            for (int y = _world.minChunkY; y <= _world.maxChunkY; ++y) {
                Chunk* chunk = _store.Find({centre.x + dx, y, centre.z + dz});
                if (!chunk || (!chunk->generated && !chunk->pendingGeneration)) {
                    wants.push_back({d, centre.x + dx, centre.z + dz});
                    // One missing chunk is enough to want the column; going on would list it
                    // twice.
                    break;
                }
            }
        }
    // Nearest columns first; a column is one job, its chunks bottom to top.
    std::sort(wants.begin(), wants.end(), [](const Want& a, const Want& b) { return a.d < b.d; });
    for (const Want& w : wants) {
        if (budget <= 0) break;
        std::vector<ChunkCoord> column;
        for (int y = _world.minChunkY; y <= _world.maxChunkY; ++y) {
            Chunk& chunk = _store.GetOrCreate({w.x, y, w.z});
            if (chunk.generated || chunk.pendingGeneration) continue;
            // Set before the request goes out, so that the next pass, or another object asking for
            // the same chunk, does not queue it again. CommitGenerated clears it.
            chunk.pendingGeneration = true;
            column.push_back(chunk.coord());
        }
        budget -= static_cast<int>(column.size());
        _streamer->Request(std::move(column), _generator, false);
    }
}

void VoxelWorld::UnloadFar() {
    std::vector<glm::dvec3> anchors{settings.startPosition};
    // The margin keeps a player who walks to and fro across a chunk border from dropping and
    // regenerating the same chunks. With the defaults, reach is 6 + 2 = 8.
    int reach = settings.visibleChunkDistance + settings.unloadMargin;
    if (VoxelPlayer* p = currentPlayer())
        anchors.push_back(glm::dvec3(p->transform().position()) - glm::dvec3(pivotOffset.x, 0, pivotOffset.z));
    std::vector<std::pair<ChunkCoord, glm::ivec3>> boxes;
    for (auto& h : _tracked)
        if (h) {
            ChunkCoord c = ChunkCoord::OfPosition(glm::dvec3(h->transform().position()) - glm::dvec3(pivotOffset.x, 0, pivotOffset.z));
            boxes.push_back({c, h->chunkExtents + glm::ivec3(settings.unloadMargin)});
        }
    std::vector<ChunkCoord> drop;
    const double now = runtime().clock().realtimeSinceStartup();
    _store.ForEach([&](Chunk& chunk) {
        // A modified chunk stays because regenerating it would lose the edits, and a pending one
        // because its result is still to come. The third test honours the time set by GetChunkAt.
        if (chunk.modified || chunk.pendingGeneration || chunk.keepUntil > now) return;
        ChunkCoord c = chunk.coord();
        for (const auto& a : anchors) {
            ChunkCoord ac = ChunkCoord::OfPosition(a);
            // Anchors keep a square of columns at every height: 8 chunks away stays, 9 goes.
            // Tracked objects below keep a box that is limited vertically as well.
            if (std::abs(c.x - ac.x) <= reach && std::abs(c.z - ac.z) <= reach) return;
        }
        for (const auto& [bc, e] : boxes)
            if (std::abs(c.x - bc.x) <= e.x && std::abs(c.y - bc.y) <= e.y && std::abs(c.z - bc.z) <= e.z) return;
        // Only noted here, since removing a chunk would change the store while ForEach is walking
        // it.
        drop.push_back(c);
    });
    for (ChunkCoord c : drop) {
        _store.Remove(c);
        // Navigable means that every neighbour within the vertical range is generated, which has
        // just stopped being true for these.
        for (ChunkCoord n : FaceNeighbours(c))
            if (Chunk* nc = _store.Find(n)) nc->navigable = false;
    }
}

void VoxelWorld::CheckInitialized() {
    if (_initialized) return;
    // A client waits for the ground under its own player; a server for the start.
    glm::dvec3 at = settings.startPosition;
    if (VoxelPlayer* p = currentPlayer()) at = glm::dvec3(p->transform().position()) - glm::dvec3(pivotOffset.x, 0, pivotOffset.z);
    ChunkCoord c = ChunkCoord::OfPosition(at);
    int r = settings.initialChunkDistance, total = 0, ready = 0;
    for (int dz = -r; dz <= r; ++dz)
        for (int dx = -r; dx <= r; ++dx) {
            if (dx * dx + dz * dz > r * r + r) continue;
            for (int y = _world.minChunkY; y <= _world.maxChunkY; ++y) {
                ++total;
                Chunk* chunk = _store.Find({c.x + dx, y, c.z + dz});
                if (chunk && chunk->generated) ++ready;
            }
        }
    if (ready < total) {
        ShowLoadingProgress(true, TextType::LoadWorld, total ? static_cast<float>(ready) / total : 1.0f);
        return;
    }
    _initialized = true;
    ShowLoadingProgress(false, TextType::LoadWorld, 1);
    initialized.Invoke();
}

void VoxelWorld::CommitGenerated(Chunk& target, Chunk&& generated) {
    target.TakeContentFrom(std::move(generated));
    target.aboveTerrain = generated.aboveTerrain;
    target.generated = true;
    target.pendingGeneration = false;
    target.modified = false;
    if (detailGeneration) {
        for (IDetailGenerator* d : _details) d->AddDetail(target);
        target.detailed = true;
    }
    RedrawChunk(target);
    ChunkCoord c = target.coord();
    RefreshNavigable(c);
    for (ChunkCoord n : FaceNeighbours(c)) RefreshNavigable(n);
}

void VoxelWorld::RefreshNavigable(ChunkCoord c) {
    Chunk* chunk = _store.Find(c);
    if (!chunk || !chunk->generated) return;
    auto ready = [&](ChunkCoord n) {
        // Layers outside the range are not streamed, so waiting for them could block forever. In a
        // world of layers 0..7, a chunk in layer 0 does not wait for layer -1.
        if (!InVerticalRange(n.y)) return true;
        Chunk* nc = _store.Find(n);
        return nc && nc->generated;
    };
    const auto around = FaceNeighbours(c);
    chunk->navigable = std::all_of(around.begin(), around.end(), ready);
}

// Generates on the calling thread, without the queue, then takes the same commit path as a
// streamed chunk. False only when no world has been chosen yet.
bool VoxelWorld::GenerateNow(Chunk& chunk) {
    if (chunk.generated) return true;
    if (!_generator) return false;
    Chunk fresh(chunk.coord());
    _generator->Generate(fresh);
    CommitGenerated(chunk, std::move(fresh));
    return true;
}

// The result may be a chunk that is not generated yet, so callers check before reading cells.
// Without `create` it is null for a missing chunk.
Chunk* VoxelWorld::GetChunkAt(const glm::dvec3& pos, bool create) {
    ChunkCoord c = ChunkCoord::OfPosition(pos);
    // Each call renews the term: asked for at second 100 with the default of 30, the chunk is kept
    // until 130.
    const double keep = runtime().clock().realtimeSinceStartup() + settings.keepAskedChunks;
    if (!create) {
        Chunk* found = _store.Find(c);
        if (found) found->keepUntil = keep;
        return found;
    }
    Chunk& chunk = _store.GetOrCreate(c);
    chunk.keepUntil = keep;
    // Before Start there is no streamer, so a chunk within the range is returned unqueued. It is
    // not marked pending either, which leaves it open to later requests.
    if (!chunk.generated && !chunk.pendingGeneration && _streamer && _generator && InVerticalRange(c.y)) {
        chunk.pendingGeneration = true;
        _streamer->Request({c}, _generator, true);
        // Its neighbours follow, so that it can become navigable.
        std::vector<ChunkCoord> around;
        for (ChunkCoord n : FaceNeighbours(c)) {
            if (!InVerticalRange(n.y)) continue;
            Chunk& nc = _store.GetOrCreate(n);
            if (nc.generated || nc.pendingGeneration) continue;
            nc.pendingGeneration = true;
            around.push_back(n);
        }
        _streamer->Request(std::move(around), _generator, false);
    } else if (!chunk.generated && !InVerticalRange(c.y)) {
        GenerateNow(chunk);  // outside the streamed range nobody else would fill it
    }
    return &chunk;
}

// Replaces the contents of `out`. The pointers lead into the store, so they should not be kept
// across frames in which chunks may be unloaded.
void VoxelWorld::GetChunks(ChunkFilter filter, std::vector<Chunk*>& out) const {
    out.clear();
    _store.ForEach([&](Chunk& c) {
        if (filter == ChunkFilter::All || (c.modified && c.generated)) out.push_back(&c);
    });
    // Stable order, so every peer walks the list alike.
    std::sort(out.begin(), out.end(), [](const Chunk* a, const Chunk* b) {
        ChunkCoord x = a->coord(), y = b->coord();
        // Ordered by layer, then z, then x: (5, 0, 0) comes before (0, 0, 1), and that before (0,
        // 1, 0).
        return std::tie(x.y, x.z, x.x) < std::tie(y.y, y.z, y.x);
    });
}

std::size_t VoxelWorld::pendingGenerations() const { return _streamer ? static_cast<std::size_t>(_streamer->inFlight()) : 0; }

void VoxelWorld::FinishPendingGeneration() {
    if (!_streamer) return;
    while (_streamer->inFlight() > 0) {
        _streamer->WaitIdle();
        // Count and time limits far too large to matter, so everything that is ready goes in. The
        // loop repeats because commits raise events whose handlers may queue more.
        _streamer->Commit(*this, 1 << 30, 1e9);
    }
}

void VoxelWorld::WaitForWorkers() {
    if (_streamer) _streamer->WaitIdle();
    if (_saver) _saver->WaitWritten();
}

void VoxelWorld::RedrawChunk(Chunk& chunk, bool refreshMesh) {
    if (refreshMesh) RequestRedraw(chunk, ONLY_ITSELF);
}

void VoxelWorld::RedrawChunkAndNeighbours(Chunk& chunk, bool refreshMesh) {
    if (refreshMesh) RequestRedraw(chunk, ALL_NEIGHBOURS);
}

void VoxelWorld::RequestRedraw(Chunk& chunk, NeighbourMask readers) {
    // A server draws nothing.
    if (settings.serverMode || !chunk.generated) return;
    chunkRedrawRequested.Invoke(ChunkRedraw{chunk, readers | ONLY_ITSELF});
}

bool VoxelWorld::IsChunkRendered(const Chunk& chunk) const {
    // With no subscriber, nobody would ever set `meshed`, and a caller waiting for it would wait
    // forever.
    if (settings.serverMode || chunkRedrawRequested.Empty()) return chunk.generated;
    return chunk.meshed;
}

Chunk* VoxelWorld::currentChunk() const {
    VoxelPlayer* p = currentPlayer();
    if (!p) return nullptr;
    return _store.Find(ChunkCoord::OfPosition(glm::dvec3(p->transform().position()) - glm::dvec3(pivotOffset.x, 0, pivotOffset.z)));
}

std::size_t VoxelWorld::GetChunkRawData(const Chunk& chunk, std::vector<std::uint8_t>& buffer) const {
    if (buffer.size() < RAW_CHUNK_MAX_SIZE) buffer.resize(RAW_CHUNK_MAX_SIZE);
    return RawChunkCodec::Encode(chunk, *_content, buffer.data(), buffer.size());
}

std::size_t VoxelWorld::GetChunkChanges(const Chunk& chunk, std::vector<std::uint8_t>& buffer) const {
    if (buffer.size() < RAW_CHUNK_MAX_SIZE) buffer.resize(RAW_CHUNK_MAX_SIZE);
    std::vector<std::uint8_t>& kept = chunk._changesWritten;
    if (chunk.modified && chunk._changesWrittenAt == chunk.changeSerial && !kept.empty()) {
        std::copy(kept.begin(), kept.end(), buffer.begin());
        return kept.size();
    }
    std::size_t length = GetChunkRawData(chunk, buffer);
    if (_generator) {
        // Generating the terrain again, once a change, costs less than keeping every edited
        // chunk's terrain aside.
        Chunk generated(chunk.coord());
        _generator->Generate(generated);
        const ChunkDifference difference = ChunkDifference::Between(generated, chunk);
        if (length == 0 || RawChunkCodec::DifferenceSize(difference, *_content) < length) {
            const std::size_t n = RawChunkCodec::EncodeDifference(difference, *_content, buffer.data(), buffer.size());
            length = n != 0 ? n : GetChunkRawData(chunk, buffer);
        }
    }
    kept.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    chunk._changesWrittenAt = chunk.changeSerial;
    return length;
}

namespace {
// The meshes that read a cell that differs between `before` and `after`.
NeighbourMask ChangedReaders(const Chunk& before, const Chunk& after) {
    NeighbourMask readers = ONLY_ITSELF;
    if (before.IsUniform() && after.IsUniform() && before.Get(0) == after.Get(0)) return readers;
    for (int i = 0; i < CHUNK_VOLUME && readers != ALL_NEIGHBOURS; ++i)
        if (before.Get(i) != after.Get(i)) readers |= CellReaders(i);
    return readers;
}
}  // namespace

Chunk* VoxelWorld::SetChunkRawData(ChunkCoord coord, const std::uint8_t* data, std::size_t size) {
    // Raw data comes from the network and from files: it is always checked in full, and built
    // aside, before the chunk is touched.
    std::string error;
    Chunk decoded(coord);
    bool ok = false;
    if (!InVerticalRange(coord.y)) {
        error = "outside the world's chunk layers";
    } else if (RawChunkCodec::VersionOf(data, size) == RAW_DIFFERENCE_VERSION) {
        ChunkDifference difference;
        if (!_generator) error = "no terrain to apply a difference to";
        else if (RawChunkCodec::DecodeDifference(data, size, *_content, difference, &error)) {
            // Taken against the terrain as generated, whatever this copy holds now.
            Chunk generated(coord);
            _generator->Generate(generated);
            ok = difference.ApplyTo(generated, *_content, decoded, &error);
        }
    } else {
        ok = RawChunkCodec::Decode(data, size, *_content, decoded, &error);
    }
    if (!ok) {
        runtime().log().Warning("Raw data for chunk ({}, {}, {}) rejected: {}", coord.x, coord.y, coord.z, error);
        return nullptr;
    }
    Chunk& chunk = _store.GetOrCreate(coord);
    const NeighbourMask readers = ChangedReaders(chunk, decoded);  // a chunk not grown yet is empty
    // A chunk grown here only now is complete as it stands; a generation still queued for it
    // finds it filled and is dropped.
    BeforeChange(chunk);
    chunk.TakeContentFrom(std::move(decoded));
    chunk.generated = true;
    chunk.aboveTerrain = false;
    NoteChange(chunk, false);
    RefreshNavigable(coord);
    for (ChunkCoord n : FaceNeighbours(coord)) RefreshNavigable(n);
    RequestRedraw(chunk, readers);
    return &chunk;
}

void VoxelWorld::NoteChange(Chunk& chunk, bool raiseEvents) {
    chunk.modified = true;
    chunk.changeSerial = ++_changeCount;
    // Walkers whose way runs through the chunk look again, whoever made the edit and however.
    const ChunkCoord c = chunk.coord();
    qs::NavigationSystem::Of(runtime()).CellsChanged({c.x * CHUNK_SIZE, c.y * CHUNK_SIZE, c.z * CHUNK_SIZE},
                                                     {c.x * CHUNK_SIZE + CHUNK_SIZE - 1, c.y * CHUNK_SIZE + CHUNK_SIZE - 1,
                                                      c.z * CHUNK_SIZE + CHUNK_SIZE - 1});
    if (raiseEvents) chunkChanged.Invoke(chunk);
}

// Keeps a plain pointer, so the generator must be removed before it is destroyed. Adding it twice
// changes nothing, and indices are not reused after a removal.
void VoxelWorld::AddDetailGenerator(IDetailGenerator& generator) {
    if (std::find(_details.begin(), _details.end(), &generator) != _details.end()) return;
    generator.detailGeneratorIndex = _nextDetailIndex++;
    _details.push_back(&generator);
    if (_detailsStarted) generator.Init(*this);
}

void VoxelWorld::RemoveDetailGenerator(IDetailGenerator& generator) { std::erase(_details, &generator); }

void VoxelWorld::StartDetailGeneration() {
    detailGeneration = true;
    std::vector<Chunk*> grown;
    _store.ForEach([&](Chunk& chunk) {
        if (chunk.generated && !chunk.detailed) grown.push_back(&chunk);
    });
    // In the store's stable order, as the chunk list is everywhere else.
    std::sort(grown.begin(), grown.end(), [](const Chunk* a, const Chunk* b) {
        const ChunkCoord x = a->coord(), y = b->coord();
        return std::tie(x.y, x.z, x.x) < std::tie(y.y, y.z, y.x);
    });
    for (Chunk* chunk : grown) {
        for (IDetailGenerator* d : _details) d->AddDetail(*chunk);
        chunk->detailed = true;
    }
}

VoxelPlayer* VoxelWorld::currentPlayer() const { return VoxelPlayer::Current(runtime()); }

void VoxelWorld::Track(VoxelWorldObject& object) {
    for (auto& h : _tracked)
        if (h.Get() == &object) return;
    _tracked.emplace_back(&object);
}

void VoxelWorld::Untrack(VoxelWorldObject& object) {
    std::erase_if(_tracked, [&](const qs::Handle<VoxelWorldObject>& h) { return !h || h.Get() == &object; });
}

// Finds no world when the object is enabled first; VoxelWorld::Start picks up such objects.
void VoxelWorldObject::OnEnable() {
    if (VoxelWorld* w = VoxelWorld::Instance(runtime())) w->Track(*this);
}

void VoxelWorldObject::OnDisable() {
    if (VoxelWorld* w = VoxelWorld::Instance(runtime())) w->Untrack(*this);
}

void VoxelWorld::SetInputController(std::unique_ptr<InputController> input) {
    _input = std::move(input);
    if (_input) _input->Initialize();
}

// The HUD is not owned: detach it with null before it is destroyed, after which messages go to the
// log. Set before Start, it gets its InitUI call there.
void VoxelWorld::SetUI(IVoxelUI* ui) {
    _ui = ui;
    if (_ui && _started) _ui->InitUI();
}

void VoxelWorld::ShowMessage(const std::string& text, float displayTime, bool flash, bool openConsole) {
    // The markup is for the HUD; a log line carries the text a reader would see.
    if (_ui) _ui->AddMessage(text, displayTime, flash, openConsole);
    else runtime().log().Info(ui::RichText::Strip(text));
}

void VoxelWorld::ShowPlayerMessage(const std::string& playerName, TextType type, float displayTime, bool flash,
                                   bool openConsole) {
    if (_ui) _ui->AddPlayerMessage(playerName, type, displayTime, flash, openConsole);
    else runtime().log().Info("{} {}", ui::RichText::Strip(playerName), TextTypeText(type));
}

void VoxelWorld::ShowLoadingProgress(bool visible, TextType type, float progress) {
    if (_ui) _ui->ToggleLocalizedInitializationPanel(visible, type, progress);
}

void VoxelWorld::PlayDestructionSound(const std::string& clip, const glm::dvec3& pos) {
    if (!clip.empty()) soundRequested.Invoke(SoundRequest{clip, pos});
}

std::string VoxelWorld::SavePathIn(const std::string& folder, const std::string& name) {
    if (!SaveNameAllowed(name) || folder.empty()) return {};
    return folder + "/" + name + ".qsworld";
}

std::string VoxelWorld::SaveFolderOf(const std::string& dataDir) { return dataDir.empty() ? std::string() : dataDir + "/saves"; }

std::string VoxelWorld::SavePath(const std::string& name) const {
    return SavePathIn(settings.saveFolder.empty() ? SaveFolderOf(runtime().options().dataDir) : settings.saveFolder, name);
}

bool VoxelWorld::isSaving() const { return _saver && _saver->busy(); }

void VoxelWorld::PollSave() {
    SaveReport report;
    if (!_saver) return;
    if (_saver->copying()) _saver->Copy(_store, settings.saveBudget);
    if (!_saver->Poll(report)) return;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _saveStarted).count();
    if (report.ok) {
        _lastSaveNumber = std::max(_lastSaveNumber, report.number);
        runtime().log().Info("World saved as '{}' (save {}): {} modified chunks, hash {:016x}, {:.3f} s", report.name,
                             report.number, report.chunks, report.contentHash, report.seconds);
    } else {
        runtime().log().Error("World save '{}' failed: {}", report.name, report.error);
    }
    saveFinished.Invoke(report);
}

void VoxelWorld::FinishSave() {
    if (!_saver || !_saver->busy()) return;
    _saver->Copy(_store, 0);
    _saver->WaitWritten();
    PollSave();
}

bool VoxelWorld::SaveGame(const std::string& requested) {
    std::string name = requested.empty() ? settings.saveName : requested;
    std::string path = SavePath(name);
    if (path.empty()) {
        runtime().log().Error("Save name '{}' is not allowed (letters, digits, '_' and '-', at most 64), or there is no data folder", name);
        return false;
    }
    if (!_saver || _saver->busy()) {
        runtime().log().Warning("A save is already running; '{}' not started", name);
        return false;
    }
    std::vector<Chunk*> modified;
    GetChunks(ChunkFilter::Modified, modified);
    std::vector<ChunkCoord> coords;
    coords.reserve(modified.size());
    for (const Chunk* c : modified) coords.push_back(c->coord());
    SaveMeta meta{{"world", _world.name}, {"seed", std::to_string(_world.seed)}, {"timeOfDay", std::to_string(timeOfDay)}};
    for (const auto& s : _world.terrain)
        if (s.operation == TerrainOperation::Island) {
            meta["islandRadius"] = std::to_string(s.Param(0));
            meta["islandSlope"] = std::to_string(s.Param(1));
            break;
        }
    SaveReport report;
    report.name = name;
    report.number = _lastSaveNumber + 1;
    _saveStarted = std::chrono::steady_clock::now();
    _saver->Begin(std::move(report), std::move(path), std::move(coords), std::move(meta), *_content);
    _saver->Copy(_store, settings.saveBudget);
    return true;
}

void VoxelWorld::BeforeChange(const Chunk& chunk) {
    if (_saver && _saver->copying()) _saver->BeforeChange(chunk);
}

bool VoxelWorld::LoadGame(const std::string& requested) {
    FinishSave();  // a save under way is of the world as it was before this load
    std::string name = requested.empty() ? settings.saveName : requested;
    std::string path = SavePath(name);
    if (path.empty()) {
        runtime().log().Error("Save name '{}' is not allowed, or there is no data folder", name);
        return false;
    }
    std::vector<SavedChunk> saved;
    SaveMeta meta;
    std::string error;
    if (!WorldSave::Read(path, saved, meta, &error)) {
        runtime().log().Warning("Save '{}' not loaded: {}", name, error);
        return false;
    }
    // First check every chunk, so a damaged save changes nothing.
    std::vector<std::unique_ptr<Chunk>> decoded;
    for (const SavedChunk& s : saved) {
        auto c = std::make_unique<Chunk>(s.coord);
        if (!InVerticalRange(s.coord.y)) error = "outside the world's chunk layers";
        if (!InVerticalRange(s.coord.y) ||
            !RawChunkCodec::Decode(s.raw.data(), s.raw.size(), *_content, *c, &error)) {
            runtime().log().Error("Save '{}' has a bad chunk ({}, {}, {}): {}; nothing loaded", name, s.coord.x, s.coord.y,
                                  s.coord.z, error);
            return false;
        }
        decoded.push_back(std::move(c));
    }
    // Chunks changed since the save but absent from it go back to plain terrain.
    std::unordered_set<ChunkCoord, ChunkCoordHash> inSave;
    for (const SavedChunk& s : saved) inSave.insert(s.coord);
    std::vector<Chunk*> modified;
    GetChunks(ChunkFilter::Modified, modified);
    for (Chunk* m : modified) {
        if (inSave.count(m->coord())) continue;
        Chunk fresh(m->coord());
        _generator->Generate(fresh);
        m->TakeContentFrom(std::move(fresh));
        m->modified = false;
        RedrawChunkAndNeighbours(*m);
    }
    for (auto& d : decoded) {
        Chunk& target = _store.GetOrCreate(d->coord());
        target.TakeContentFrom(std::move(*d));
        target.generated = true;
        target.pendingGeneration = false;
        NoteChange(target, false);
        RefreshNavigable(target.coord());
        RedrawChunkAndNeighbours(target);
    }
    if (auto it = meta.find("timeOfDay"); it != meta.end()) {
        const float hours = std::strtof(it->second.c_str(), nullptr);
        if (std::isfinite(hours) && hours >= 0 && hours <= 24) timeOfDay = hours;
    }
    if (auto it = meta.find("saveNumber"); it != meta.end()) _lastSaveNumber = std::strtoull(it->second.c_str(), nullptr, 10);
    runtime().log().Info("Save '{}' loaded: {} modified chunks", name, decoded.size());
    return true;
}

}  // namespace qs::voxel
