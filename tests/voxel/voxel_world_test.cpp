// The voxel world on a flat test world: streaming, initialisation and unloading, ray casts, placing
// and damaging voxels and the one announcement each change makes, raw chunk data, terrain and
// water queries, detail generators, random values and HUD messages.
#include "support/voxel_world_fixture.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "voxel/keyboard_mouse_input.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world_object.h"
#include "voxel/world_hash.h"

#include <gtest/gtest.h>

namespace qs::voxel {
namespace {

using test::FlatWorld;
using test::Resolved;

// Shared start state for most tests here: a running world whose ground is flat, with the grass top
// at y 20. The constructor returns only after initialisation has been waited for, so anything that
// must act on the start itself has to go in through the callback.
struct FlatRig : test::VoxelWorldRig {
    // The flat world is set before the caller's callback runs, so the callback may change
    // settings, subscribe or add generators on top of it, all before the first step.
    explicit FlatRig(const std::function<void(VoxelWorld&)>& more = {})
        : test::VoxelWorldRig([&](VoxelWorld& w) {
              w.SetWorld(Resolved(FlatWorld(), w.content()));
              if (more) more(w);
          }) {
        // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and
        // cannot be used in a constructor. A failed start therefore marks the test as failed but
        // lets its body run on.
        EXPECT_TRUE(StepUntilInitialized());
    }
    const VoxelDefinition* V(const char* name) { return world->content().Voxel(name); }
    // A null name places a null definition, which empties the cell. The ASSERT leaves only this
    // helper when a placement fails; the calling test carries on with its next line.
    void Place(double x, double y, double z, const char* name, PlaceOptions o = {}) {
        ASSERT_TRUE(world->PlaceVoxel({x, y, z}, name ? V(name) : nullptr, o));
    }
};

TEST(VoxelWorld, InitialisesOnceWhenTheStartChunksAreReady) {
    int raised = 0;
    // Uses the plain rig so that the count can be checked around an explicit wait. The handler is
    // subscribed during setup, before any step could raise the event.
    test::VoxelWorldRig rig([&](VoxelWorld& w) {
        w.SetWorld(Resolved(FlatWorld(), w.content()));
        w.initialized.Subscribe([&] { ++raised; });
    });
    ASSERT_TRUE(rig.StepUntilInitialized());
    // Thirty more steps give a second announcement the chance to appear; checking the count
    // straight after the wait would miss it.
    rig.rt.Step(30);
    EXPECT_EQ(raised, 1);
    Chunk* start = rig.world->GetChunk({0, 1, 0});
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->generated);
    EXPECT_TRUE(rig.world->IsChunkRendered(*start)) << "with no renderer a chunk is rendered once committed";
    EXPECT_TRUE(start->navigable) << "its neighbours are generated";
    EXPECT_FALSE(start->modified);
    // The ground is sampled from the top down: cell 19 is grass, 17 dirt, 10 stone, and cell 20 is
    // the first empty one. An empty cell has no definition, so the result is null and must not be
    // dereferenced.
    EXPECT_EQ(rig.world->GetVoxelDefinition({0.5, 19.5, 0.5})->name, "Grass");
    EXPECT_EQ(rig.world->GetVoxelDefinition({0.5, 17.5, 0.5})->name, "Dirt");
    EXPECT_EQ(rig.world->GetVoxelDefinition({0.5, 10.5, 0.5})->name, "Stone");
    EXPECT_EQ(rig.world->GetVoxelDefinition({0.5, 20.5, 0.5}), nullptr);
    // IsSolid takes whole cell indices, not positions: cell 19 spans y 19 to 20, so the walkable
    // surface is at y 20.
    EXPECT_TRUE(rig.world->IsSolid(0, 19, 0));
    EXPECT_FALSE(rig.world->IsSolid(0, 20, 0));
}

TEST(VoxelWorld, TheBuildButtonSwitchesBuildModeOnAndOffOnlyWhileTheInputIsOn) {
    test::VoxelWorldRig rig;
    // The cast reaches the fake device state behind the world's input. It also requires that the
    // rig's world uses the keyboard and mouse input; with another kind the cast gives null and the
    // test stops at the next line.
    auto* keys = dynamic_cast<voxel::KeyboardMouseInput*>(rig.world->input());
    ASSERT_NE(keys, nullptr);
    // One full tap takes two steps, one with the key held and one with it released. Without the
    // released step the next tap would look like the same long press and would not switch
    // anything.
    auto tapB = [&] {
        keys->devices.held = {"B"};
        rig.rt.Step();
        keys->devices.held.clear();
        rig.rt.Step();
    };
    EXPECT_FALSE(rig.world->buildMode);
    tapB();
    EXPECT_TRUE(rig.world->buildMode);
    // Build mode is on at this point, so one switch turns it off. Ten held steps that each
    // switched would be an even number and leave it on, which the check below would catch.
    keys->devices.held = {"B"};
    rig.rt.Step(10);  // held down: one switch only
    keys->devices.held.clear();
    rig.rt.Step();
    EXPECT_FALSE(rig.world->buildMode);
    rig.world->input()->enabled = false;  // the console is open: typing B is text
    tapB();
    EXPECT_FALSE(rig.world->buildMode);
}

TEST(VoxelWorld, CreatingAChunkQueuesItAndItsNeighboursUntilItIsNavigable) {
    FlatRig rig;
    // The count is taken before the plain lookup as well, so the later difference of seven also
    // proves that a lookup without the create flag adds no chunk.
    const std::size_t before = rig.world->chunks().size();
    EXPECT_EQ(rig.world->GetChunkAt({900, 20, 900}), nullptr);
    // With the create flag the chunk object comes back at once, but empty: its content arrives
    // over the following steps. 900 / 16 = 56.25, so this is chunk (56, 1, 56), far from the start
    // area.
    Chunk* far = rig.world->GetChunkAt({900, 20, 900}, true);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(rig.world->chunks().size(), before + 7) << "the chunk and its six neighbours";
    EXPECT_FALSE(rig.world->IsChunkRendered(*far));
    EXPECT_FALSE(far->navigable);
    // Navigable needs the six neighbours generated too, so it can come later than the chunk's own
    // content. Both conditions are waited for together.
    ASSERT_TRUE(rig.StepUntil([&] { return rig.world->IsChunkRendered(*far) && far->navigable; }, 300));
    EXPECT_TRUE(far->generated);
    Chunk* beside = rig.world->GetChunk({far->coord().x + 1, far->coord().y, far->coord().z});
    ASSERT_NE(beside, nullptr);
    EXPECT_FALSE(beside->navigable) << "its own outer neighbours were never asked for";
    // Asked-for chunks outlive the unloading of far chunks for a while, then go.
    const ChunkCoord where = far->coord();
    // The coordinate was copied beforehand because the chunk is gone at the end of this test; from
    // then on the old pointer must not be read. After 600 steps the same object is still there,
    // and after 2100 in all it has been dropped.
    rig.rt.Step(600);
    EXPECT_EQ(rig.world->GetChunk(where), far);
    rig.rt.Step(1500);
    EXPECT_EQ(rig.world->GetChunk(where), nullptr);
}

TEST(VoxelWorld, RayCastPassesWaterAndVoxelsBelowTheMinimumOpacity) {
    FlatRig rig;
    // Three voxels in one row along x, nearest first: water, then leaves, then stone. Each cast
    // below should stop at a different one or at none, depending on its options and reach.
    rig.Place(3.5, 21.5, 0.5, "Water");
    rig.Place(5.5, 21.5, 0.5, "Leaves");  // opacity 3
    rig.Place(8.5, 21.5, 0.5, "Stone");
    const glm::dvec3 origin(0.5, 21.5, 0.5);
    VoxelHitInfo hit;
    ASSERT_TRUE(rig.world->RayCast(origin, {1, 0, 0}, 20, hit));
    EXPECT_EQ(hit.voxel->name, "Leaves");
    // The distance runs to the face the ray enters, not to the cell's centre: the leaves' cell
    // starts at x 5 and the ray at 0.5, which gives 4.5. The normal points back toward the origin.
    EXPECT_DOUBLE_EQ(hit.distance, 4.5);
    EXPECT_EQ(hit.normal, glm::vec3(-1, 0, 0));
    EXPECT_EQ(hit.voxelCenter, glm::dvec3(5.5, 21.5, 0.5));

    RayCastOptions firearm;
    // Leaves have opacity 3, below the 5 asked for, so the ray goes on to the stone. That cell
    // starts at x 8, hence the distance 7.5, and a reach of 7 falls half a unit short.
    firearm.minOpacity = 5;
    ASSERT_TRUE(rig.world->RayCast(origin, {1, 0, 0}, 20, hit, firearm));
    EXPECT_EQ(hit.voxel->name, "Stone");
    EXPECT_DOUBLE_EQ(hit.distance, 7.5);
    EXPECT_FALSE(rig.world->RayCast(origin, {1, 0, 0}, 7, hit, firearm)) << "beyond reach";

    ASSERT_TRUE(rig.world->RayCast(origin, {0, -1, 0}, 5, hit));
    EXPECT_EQ(hit.voxel->name, "Grass");
    EXPECT_EQ(hit.normal, glm::vec3(0, 1, 0));

    // The count is compared around the cast because a lookup that created chunks along a 100 unit
    // ray would make every long shot load terrain.
    const std::size_t chunks = rig.world->chunks().size();
    EXPECT_FALSE(rig.world->RayCast({500.5, 21.5, 0.5}, {1, 0, 0}, 100, hit)) << "unloaded chunks let the ray through";
    EXPECT_EQ(rig.world->chunks().size(), chunks) << "and are not created";
}

TEST(VoxelWorld, RayCastTakesAColliderNearerThanTheVoxelUnlessIgnored) {
    FlatRig rig;
    rig.Place(8.5, 21.5, 0.5, "Stone");
    GameObject& target = rig.rt->scenes().Active().CreateObject("Target");
    rig.world->SetColliderRayCaster([&](const glm::dvec3& o, const glm::vec3& d, double reach, const RayCastOptions& opt,
                                        VoxelHitInfo& out) {
        if (opt.colliderMode == ColliderMode::IgnoreObject && opt.ignore == &target) return false;
        if (reach < 3) return false;
        out.hit = true;
        out.distance = 3;
        out.point = o + glm::dvec3(d) * 3.0;
        out.collider = &target;
        return true;
    });
    VoxelHitInfo hit;
    RayCastOptions all;
    all.colliderMode = ColliderMode::All;
    ASSERT_TRUE(rig.world->RayCast({0.5, 21.5, 0.5}, {1, 0, 0}, 20, hit, all));
    // A voxel index of -1 marks a collider hit. Callers must look at it before using the voxel
    // fields, as there is no cell behind such a hit.
    EXPECT_EQ(hit.voxelIndex, -1);
    EXPECT_EQ(hit.collider.Get(), &target);
    RayCastOptions ignore = all;
    ignore.colliderMode = ColliderMode::IgnoreObject;
    ignore.ignore = &target;
    ASSERT_TRUE(rig.world->RayCast({0.5, 21.5, 0.5}, {1, 0, 0}, 20, hit, ignore));
    EXPECT_EQ(hit.voxel->name, "Stone");
    // Default options skip the collider query, so the ray passes the target and a voxel index of 0
    // or more comes back.
    ASSERT_TRUE(rig.world->RayCast({0.5, 21.5, 0.5}, {1, 0, 0}, 20, hit));
    EXPECT_GE(hit.voxelIndex, 0) << "voxels only by default";
}

TEST(VoxelWorld, DamageBreaksAVoxelExactlyWhenItsResistanceIsUsedUp) {
    FlatRig rig;
    rig.Place(2.5, 21.5, 2.5, "Stone");  // 60 resistance points
    int damagedEvents = 0, changedEvents = 0, drops = 0;
    rig.world->voxelDamaged.Subscribe([&](Chunk&, int) { ++damagedEvents; });
    rig.world->chunkChanged.Subscribe([&](Chunk&) { ++changedEvents; });
    rig.world->collectableDropped.Subscribe([&](const VoxelDefinition& d, const glm::dvec3& at) {
        EXPECT_EQ(d.name, "Stone");
        EXPECT_EQ(at, glm::dvec3(2.5 + drops, 21.5, 2.5));
        ++drops;
    });
    VoxelHitInfo hit;
    ASSERT_TRUE(rig.world->RayCast({2.5, 25.5, 2.5}, {0, -1, 0}, 10, hit));
    struct Step {
        int damage;
        int leftAfter;
        bool broken;
    };
    const Step steps[] = {{20, 40, false}, {20, 20, false}, {19, 1, false}, {1, 0, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(rig.world->DamageVoxel(hit, s.damage), s.broken) << s.damage;
        if (!s.broken) {
            EXPECT_EQ(rig.world->GetResistancePointsLeft(*hit.chunk, hit.voxelIndex), s.leftAfter);
        }
    }
    EXPECT_EQ(rig.world->GetVoxelDefinition({2.5, 21.5, 2.5}), nullptr);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(damagedEvents, 4);
    EXPECT_EQ(changedEvents, 4);
    EXPECT_FALSE(rig.world->DamageVoxel(hit, 50)) << "an empty voxel takes no damage";
    EXPECT_EQ(rig.world->lastHit.voxel->name, "Stone");

    // An edit that asks for none of it drops, announces, bursts and sounds nothing, and the next
    // edit, asking for nothing special, has it all again.
    int bursts = 0, sounds = 0;
    rig.world->particleBurstRequested.Subscribe([&](const ParticleBurst&) { ++bursts; });
    rig.world->soundRequested.Subscribe([&](const SoundRequest&) { ++sounds; });
    rig.Place(3.5, 21.5, 2.5, "Stone", PlaceOptions{.playSound = false});
    changedEvents = 0;
    ASSERT_TRUE(rig.world->RayCast({3.5, 25.5, 2.5}, {0, -1, 0}, 10, hit));
    EXPECT_TRUE(rig.world->DamageVoxel(hit, 60, EditEffects{.dropItems = false, .raiseEvents = false, .particles = false, .sound = false}));
    EXPECT_EQ(rig.world->GetVoxelDefinition({3.5, 21.5, 2.5}), nullptr);
    EXPECT_EQ(damagedEvents + changedEvents + drops + bursts + sounds, 4 + 0 + 1 + 0 + 0);
    rig.Place(3.5, 21.5, 2.5, "Stone", PlaceOptions{.playSound = false});
    EXPECT_TRUE(rig.world->DamageVoxel(hit, 60));
    EXPECT_EQ(drops, 2);
    EXPECT_EQ(bursts, 1);
    EXPECT_EQ(sounds, 1);
}

TEST(VoxelWorld, ShowingAHitChangesNothingAndShowsWhatTheDamageWouldDo) {
    FlatRig rig;
    rig.Place(2.5, 21.5, 2.5, "Stone", PlaceOptions{.playSound = false});  // 60 resistance points
    std::vector<int> burstStyles;
    std::vector<std::string> sounds;
    int events = 0;
    rig.world->particleBurstRequested.Subscribe([&](const ParticleBurst& b) { burstStyles.push_back(b.style); });
    rig.world->soundRequested.Subscribe([&](const SoundRequest& s) { sounds.push_back(s.clip); });
    rig.world->chunkChanged.Subscribe([&](Chunk&) { ++events; });
    rig.world->voxelDamaged.Subscribe([&](Chunk&, int) { ++events; });
    rig.world->collectableDropped.Subscribe([&](const VoxelDefinition&, const glm::dvec3&) { ++events; });
    VoxelHitInfo hit;
    ASSERT_TRUE(rig.world->RayCast({2.5, 25.5, 2.5}, {0, -1, 0}, 10, hit));
    struct Case {
        int damage;
        bool breaks;
        int style;  // chips 2, debris 1
        std::size_t sounds;
    };
    for (const Case& c : {Case{20, false, 2, 0}, Case{60, true, 1, 1}}) {
        burstStyles.clear();
        sounds.clear();
        EXPECT_EQ(rig.world->ShowVoxelDamage(hit, c.damage), c.breaks) << c.damage;
        EXPECT_EQ(burstStyles, std::vector<int>{c.style}) << c.damage;
        EXPECT_EQ(sounds.size(), c.sounds) << c.damage;
        EXPECT_EQ(rig.world->GetResistancePointsLeft(*hit.chunk, hit.voxelIndex), 60) << "nothing changed";
    }
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(rig.world->ShowVoxelDamage(VoxelHitInfo::OnVoxel(*hit.chunk, VoxelIndex(2, 12, 2), {}, {}, {}), 20))
        << "an empty cell shows nothing";
}

TEST(VoxelWorld, ModifiedOnlyFilterListsExactlyTheEditedChunks) {
    FlatRig rig;
    std::vector<Chunk*> modified;
    rig.world->GetChunks(ChunkFilter::Modified, modified);
    EXPECT_TRUE(modified.empty());
    rig.Place(1.5, 20.5, 1.5, "Planks");
    // The chunk is found by rounding down, so -3.5 belongs to chunk -1 and not to chunk 0.
    rig.Place(-3.5, 20.5, 1.5, "Planks");
    rig.Place(2.5, 20.5, 1.5, "Planks");  // same chunk as the first
    rig.world->GetChunks(ChunkFilter::Modified, modified);
    ASSERT_EQ(modified.size(), 2u);
    // Chunk (-1, 1, 0) was edited second but is listed first, so callers get the chunks by
    // coordinate and not in the order of the edits.
    EXPECT_EQ(modified[0]->coord(), (ChunkCoord{-1, 1, 0}));
    EXPECT_EQ(modified[1]->coord(), (ChunkCoord{0, 1, 0}));
    std::vector<Chunk*> all;
    rig.world->GetChunks(ChunkFilter::All, all);
    EXPECT_GT(all.size(), 2u);
}

TEST(VoxelWorld, PlaceKeepsRotationAmountAndTintAndStaysInTheVerticalRange) {
    FlatRig rig;
    PlaceOptions o;
    o.textureRotation = 3;
    o.amount = 0.5f;
    o.tint = 0xFF0000FFu;
    std::vector<std::string> sounds;
    rig.world->soundRequested.Subscribe([&](const SoundRequest& s) { sounds.push_back(s.clip); });
    // An off-centre position is used deliberately: (4.2, 20.9, 4.7) lies in the same cell as the
    // centre (4.5, 20.5, 4.5) that is read back below.
    rig.Place(4.2, 20.9, 4.7, "Wood", o);
    Chunk* chunk = nullptr;
    int index = -1;
    Cell c = rig.world->GetVoxel({4.5, 20.5, 4.5}, &chunk, &index);
    EXPECT_EQ(CellRotation(c), 3);
    EXPECT_FLOAT_EQ(CellAmount(c), 0.5f);
    EXPECT_EQ(chunk->TintAt(index), 0xFF0000FFu);
    EXPECT_EQ(sounds, std::vector<std::string>{"build_wood"});
    // Layers are 16 cells high and the top one ends at y 48, so 48.5 is out of range, just as -0.5
    // is below the bottom. Such placements are refused with false.
    EXPECT_FALSE(rig.world->PlaceVoxel({0, 48.5, 0}, rig.V("Stone"))) << "above the top chunk layer";
    EXPECT_FALSE(rig.world->PlaceVoxel({0, -0.5, 0}, rig.V("Stone")));
    // Snapping rounds down and adds a half: -0.2 goes to -1 and then -0.5, 3.9 to 3.5. A value on
    // a cell border, 7.0, belongs to the cell above it and gives 7.5.
    EXPECT_EQ(VoxelWorld::SnapToCell({-0.2, 3.9, 7.0}), glm::dvec3(-0.5, 3.5, 7.5));
}

TEST(VoxelWorld, RawDataCarriesAChunkToAnotherWorldAndBadDataChangesNothing) {
    FlatRig server, client;
    server.Place(1.5, 20.5, 1.5, "Brick");
    server.Place(1.5, 21.5, 1.5, "Glass");
    Chunk* source = server.world->GetChunkAt({1.5, 20.5, 1.5});
    std::size_t n = server.world->GetChunkRawData(*source, server.world->rawBuffer());
    ASSERT_GT(n, 0u);
    Chunk* copy = client.world->SetChunkRawData(source->coord(), server.world->rawBuffer().data(), n);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->SameContent(*source));
    EXPECT_TRUE(copy->modified);

    // A chunk the client never generated is created and filled the same way.
    server.Place(300.5, 20.5, 0.5, "Brick");
    Chunk* farSource = server.world->GetChunkAt({300.5, 20.5, 0.5});
    n = server.world->GetChunkRawData(*farSource, server.world->rawBuffer());
    client.world->GetChunkAt(farSource->position(), true);  // its generation queued first
    Chunk* farCopy = client.world->SetChunkRawData(farSource->coord(), server.world->rawBuffer().data(), n);
    ASSERT_NE(farCopy, nullptr);
    client.world->WaitForWorkers();
    client.rt.Step(3);  // the queued generation has finished and must not overwrite the applied data
    EXPECT_TRUE(farCopy->SameContent(*farSource));

    std::vector<std::uint8_t> spoiled(server.world->rawBuffer().begin(), server.world->rawBuffer().begin() + static_cast<long>(n));
    spoiled.resize(n - 3);
    EXPECT_EQ(client.world->SetChunkRawData({-1, 1, -1}, spoiled.data(), spoiled.size()), nullptr);
    EXPECT_FALSE(client.world->GetChunk({-1, 1, -1})->modified);
    EXPECT_EQ(client.world->GetVoxelDefinition({-8.5, 19.5, -8.5})->name, "Grass");
    EXPECT_TRUE(client.rt.log.Contains("Raw data for chunk (-1, 1, -1) rejected: truncated"));
    EXPECT_EQ(client.world->SetChunkRawData({40, 1, 40}, spoiled.data(), spoiled.size()), nullptr);
    EXPECT_EQ(client.world->GetChunk({40, 1, 40}), nullptr) << "refused data makes no chunk";
}

// An edited chunk travels as its difference from the generated terrain; a receiver holds the
// same chunk whether it had grown it, had never grown it, or held an older edit of it.
TEST(VoxelWorld, ADifferenceGivesTheSameChunkWhateverTheReceiverHeld) {
    FlatRig server, grown, never;
    std::vector<std::uint8_t> buffer;
    const glm::dvec3 far(300.5, 20.5, 0.5);  // beyond where the receivers grow their world
    auto send = [&](FlatRig& to) {
        const Chunk& source = *server.world->GetChunkAt(far);
        const std::size_t n = server.world->GetChunkChanges(source, buffer);
        Chunk* copy = to.world->SetChunkRawData(source.coord(), buffer.data(), n);
        return copy && copy->SameContent(source) && copy->modified;
    };
    Chunk* generated = grown.world->GetChunkAt(far, true);
    ASSERT_TRUE(grown.StepUntil([&] { return generated->generated; }));
    ASSERT_EQ(never.world->GetChunkAt(far), nullptr);

    server.Place(far.x, far.y, far.z, "Brick", PlaceOptions{.tint = 0x112233FFu});
    server.Place(far.x + 1, far.y - 1, far.z, nullptr);  // a hole in the grass
    VoxelHitInfo hit;
    ASSERT_TRUE(server.world->RayCast(far + glm::dvec3(2, 5, 0), {0, -1, 0}, 10, hit));
    server.world->DamageVoxel(hit, 3);
    const std::size_t n = server.world->GetChunkChanges(*server.world->GetChunkAt(far), buffer);
    EXPECT_EQ(RawChunkCodec::VersionOf(buffer.data(), n), RAW_DIFFERENCE_VERSION);
    EXPECT_LT(n, 50u) << "two cells and two extras";
    for (FlatRig* to : {&grown, &never}) ASSERT_TRUE(send(*to));
    EXPECT_EQ(ModifiedChunksHash(*grown.world).Line(), ModifiedChunksHash(*server.world).Line());
    EXPECT_EQ(ModifiedChunksHash(*never.world).Line(), ModifiedChunksHash(*server.world).Line());

    // The next difference is taken against the terrain, not against the edit held before: the
    // brick gone and the grass back, the receivers have them back too.
    server.Place(far.x, far.y, far.z, nullptr);
    server.Place(far.x + 1, far.y - 1, far.z, "Grass");
    server.Place(far.x, far.y, far.z + 3, "Sand");
    for (FlatRig* to : {&grown, &never}) ASSERT_TRUE(send(*to));
    EXPECT_EQ(never.world->GetVoxelDefinition(far), nullptr);
    EXPECT_EQ(never.world->GetVoxelDefinition(far + glm::dvec3(1, -1, 0))->name, "Grass");

    // A floor laid over the whole chunk travels whole, that form being smaller.
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z) server.Place(288.5 + x, 25.5, z + 0.5, "Planks");
    const std::size_t heavy = server.world->GetChunkChanges(*server.world->GetChunkAt(far), buffer);
    EXPECT_EQ(RawChunkCodec::VersionOf(buffer.data(), heavy), RAW_CHUNK_VERSION);
    EXPECT_EQ(heavy, server.world->GetChunkRawData(*server.world->GetChunkAt(far), buffer));
    for (FlatRig* to : {&grown, &never}) ASSERT_TRUE(send(*to));

    // A difference whose extra lies on an empty cell of the result is refused; the chunk stays.
    ChunkDifference bad;
    bad.extras.push_back({static_cast<std::uint16_t>(VoxelIndex(3, 12, 3)), 5, WHITE_TINT});
    const std::size_t badSize = RawChunkCodec::EncodeDifference(bad, server.world->content(), buffer.data(), buffer.size());
    Chunk before;
    before.CopyContentFrom(*never.world->GetChunkAt(far));
    EXPECT_EQ(never.world->SetChunkRawData(never.world->GetChunkAt(far)->coord(), buffer.data(), badSize), nullptr);
    EXPECT_TRUE(never.world->GetChunkAt(far)->SameContent(before));
    EXPECT_TRUE(never.rt.log.Contains("Raw data for chunk (18, 1, 0) rejected: extra on an empty voxel"));
}

TEST(VoxelWorld, TerrainHeightWaterAndDepth) {
    FlatRig rig;
    // Digs a pool of three by three columns, two cells deep, then fills it with water. Each cell
    // is emptied first, so the water goes into empty cells and does not replace ground.
    for (int x = 3; x <= 5; ++x)
        for (int z = 3; z <= 5; ++z) {
            rig.Place(x + 0.5, 19.5, z + 0.5, nullptr);
            rig.Place(x + 0.5, 18.5, z + 0.5, nullptr);
            rig.Place(x + 0.5, 18.5, z + 0.5, "Water");
            rig.Place(x + 0.5, 19.5, z + 0.5, "Water");
        }
    const glm::dvec3 pool(4.5, 30, 4.5), land(0.5, 30, 0.5);
    EXPECT_DOUBLE_EQ(rig.world->GetTerrainHeight(land), 20);
    // Water is not terrain unless asked for: the pool's floor is the top of cell 17, at y 18,
    // while with water included the surface is at 20. The depth is the difference, 2.
    EXPECT_DOUBLE_EQ(rig.world->GetTerrainHeight(pool), 18);
    EXPECT_DOUBLE_EQ(rig.world->GetTerrainHeight(pool, true), 20);
    EXPECT_DOUBLE_EQ(rig.world->GetWaterDepth(pool), 2);
    EXPECT_DOUBLE_EQ(rig.world->GetWaterDepth(land), 0);
    // The upper water cell spans y 19 to 20, so 19.2 is in the water and 20.2 is above it.
    EXPECT_TRUE(rig.world->IsWaterAt({4.5, 19.2, 4.5}));
    EXPECT_FALSE(rig.world->IsWaterAt({4.5, 20.2, 4.5}));
    EXPECT_TRUE(rig.world->IsWater(4, 18, 4));
    EXPECT_FALSE(rig.world->IsSolid(4, 18, 4));
    EXPECT_DOUBLE_EQ(rig.world->GetTerrainHeight({5000, 0, 5000}), 20) << "unloaded columns come from the generator";
    EXPECT_EQ(rig.world->GetBiome(land)->name, "Grassland");
    EXPECT_EQ(rig.world->waterLevel(), 10);
    // Light is 15 in the open air above the ground and 0 inside it.
    EXPECT_EQ(rig.world->GetLightLevel({0.5, 25.5, 0.5}), 15);
    EXPECT_EQ(rig.world->GetLightLevel({0.5, 18.5, 0.5}), 0);
}

TEST(VoxelWorld, AreaDamageBreaksNearVoxelsAndSparesFarOnes) {
    FlatRig rig;
    std::vector<Chunk*> changed;
    rig.world->chunkChanged.Subscribe([&](Chunk& c) { changed.push_back(&c); });
    // The arguments are centre, damage and radius. A damage of 100 is enough to break more than
    // ten voxels within 3 units, while the cell at x 4.5 is out of reach.
    int broken = rig.world->DamageBlocksInRadius({0, 20, 0}, 100, 3);
    EXPECT_GT(broken, 10);
    EXPECT_EQ(rig.world->GetVoxelDefinition({0.5, 19.5, 0.5}), nullptr);
    EXPECT_NE(rig.world->GetVoxelDefinition({4.5, 19.5, 0.5}), nullptr) << "outside the radius";
    // Four chunks meet at the origin: each is reported once.
    EXPECT_EQ(changed.size(), 4u);
    // Zero damage breaks nothing, even in cells that lie within the radius.
    EXPECT_EQ(rig.world->DamageBlocksInRadius({0, 20, 0}, 0, 3), 0);
}

// What the world announces: every redraw request and every chunk-changed event, in order.
struct Announcements {
    explicit Announcements(VoxelWorld& w) {
        w.chunkRedrawRequested.Subscribe([this](const ChunkRedraw& r) { redraws.push_back({r.chunk.coord(), r.readers}); });
        w.chunkChanged.Subscribe([this](Chunk& c) { changed.push_back(c.coord()); });
    }
    void Clear() {
        redraws.clear();
        changed.clear();
    }
    std::vector<std::pair<ChunkCoord, NeighbourMask>> redraws;
    std::vector<ChunkCoord> changed;
};

// The chunk itself and the neighbours at these offsets.
NeighbourMask Readers(std::initializer_list<ChunkCoord> offsets) {
    NeighbourMask m = ONLY_ITSELF;
    for (ChunkCoord d : offsets) m |= 1u << NeighbourBit(d.x, d.y, d.z);
    return m;
}

TEST(VoxelWorld, EachEditIsAnnouncedOnceWithTheChunksWhoseMeshesReadItsCell) {
    FlatRig rig;
    Announcements seen(*rig.world);
    struct Case {
        glm::dvec3 at;
        ChunkCoord chunk;
        NeighbourMask readers;
    };
    const Case cases[] = {
        {{5.5, 21.5, 5.5}, {0, 1, 0}, ONLY_ITSELF},
        {{15.5, 21.5, 5.5}, {0, 1, 0}, Readers({{1, 0, 0}})},
        {{0.5, 21.5, 5.5}, {0, 1, 0}, Readers({{-1, 0, 0}})},
        {{-0.5, 21.5, 5.5}, {-1, 1, 0}, Readers({{1, 0, 0}})},
        {{5.5, 31.5, 5.5}, {0, 1, 0}, Readers({{0, 1, 0}})},
        {{5.5, 21.5, -0.5}, {0, 1, -1}, Readers({{0, 0, 1}})},
        // On an edge the chunk across it shades its corner from the cell too.
        {{15.5, 21.5, 15.5}, {0, 1, 0}, Readers({{1, 0, 0}, {0, 0, 1}, {1, 0, 1}})},
        // In a corner all eight chunks that meet there read it.
        {{15.5, 16.5, 0.5}, {0, 1, 0},
         Readers({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, -1, 0}, {1, 0, -1}, {0, -1, -1}, {1, -1, -1}})},
    };
    for (const Case& c : cases) {
        seen.Clear();
        rig.Place(c.at.x, c.at.y, c.at.z, "Stone");
        ASSERT_EQ(seen.redraws.size(), 1u) << c.at.x << "," << c.at.y << "," << c.at.z;
        EXPECT_EQ(seen.redraws[0].first, c.chunk);
        EXPECT_EQ(seen.redraws[0].second, c.readers) << c.at.x << "," << c.at.y << "," << c.at.z;
        EXPECT_EQ(seen.changed, std::vector<ChunkCoord>{c.chunk});
    }

    // Damage reports the damaged cell's readers the same way.
    seen.Clear();
    VoxelHitInfo hit;
    ASSERT_TRUE(rig.world->RayCast({5.5, 25.5, 15.5}, {0, -1, 0}, 10, hit));
    rig.world->DamageVoxel(hit, 5, EditEffects{.particles = false, .sound = false});
    ASSERT_EQ(seen.redraws.size(), 1u);
    EXPECT_EQ(seen.redraws[0], std::make_pair(ChunkCoord{0, 1, 0}, Readers({{0, 0, 1}})));
    EXPECT_EQ(seen.changed.size(), 1u);

    // An edit that raises no events still reaches the renderer; without refresh only the game.
    seen.Clear();
    rig.Place(6.5, 21.5, 6.5, "Stone", PlaceOptions{.raiseEvents = false});
    EXPECT_EQ(seen.redraws.size(), 1u);
    EXPECT_TRUE(seen.changed.empty());
    seen.Clear();
    PlaceOptions noRefresh;
    noRefresh.refresh = false;
    rig.Place(7.5, 21.5, 6.5, "Stone", noRefresh);
    EXPECT_TRUE(seen.redraws.empty());
    EXPECT_EQ(seen.changed.size(), 1u);
}

TEST(VoxelWorld, ABlastIsAnnouncedOncePerChunkWithTheChunksItsCellsAreReadBy) {
    FlatRig rig;
    Announcements seen(*rig.world);
    ASSERT_GT(rig.world->DamageBlocksInRadius({0, 20, 0}, 100, 3), 10);
    // Four chunks meet at the origin; the blast reaches each one's two faces toward it and the
    // edge between them, so the chunk across that edge reads it too.
    ASSERT_EQ(seen.redraws.size(), 4u);
    for (const auto& [coord, readers] : seen.redraws) {
        const int dx = coord.x == 0 ? -1 : 1, dz = coord.z == 0 ? -1 : 1;
        EXPECT_EQ(readers, Readers({{dx, 0, 0}, {0, 0, dz}, {dx, 0, dz}})) << coord.x << "," << coord.z;
    }
    EXPECT_EQ(seen.changed.size(), 4u);
    seen.Clear();
    EXPECT_GT(rig.world->DamageBlocksInRadius({24, 20, 8}, 100, 3, EditEffects{.raiseEvents = false}), 10);
    EXPECT_EQ(seen.redraws.size(), 1u);
    EXPECT_TRUE(seen.changed.empty()) << "a blast that raises no events";
}

TEST(VoxelWorld, RenderedMeansMeshedOnlyWhileSomethingDraws) {
    FlatRig rig;
    Chunk* start = rig.world->GetChunk({0, 1, 0});
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(rig.world->IsChunkRendered(*start)) << "no renderer: generated is enough";
    // Having a subscriber to the redraw event is what tells the world that something draws. From
    // then on a chunk counts as rendered only once its meshed flag is set, even if it was
    // generated long before.
    const auto renderer = rig.world->chunkRedrawRequested.Subscribe([](const ChunkRedraw&) {});
    EXPECT_FALSE(rig.world->IsChunkRendered(*start)) << "a renderer listens and has not meshed it";
    start->meshed = true;
    EXPECT_TRUE(rig.world->IsChunkRendered(*start));
    // The token from Subscribe is needed to remove the handler again.
    rig.world->chunkRedrawRequested.Unsubscribe(renderer);

    // A server announces no redraws at all and counts every generated chunk as rendered.
    FlatRig server([](VoxelWorld& w) { w.settings.serverMode = true; });
    // Subscribing here would make an ordinary world wait for meshes. In server mode it changes
    // nothing, which the last check of this test relies on.
    Announcements seen(*server.world);
    server.Place(15.5, 21.5, 5.5, "Stone");
    EXPECT_TRUE(seen.redraws.empty());
    EXPECT_EQ(seen.changed.size(), 1u);
    EXPECT_TRUE(server.world->IsChunkRendered(*server.world->GetChunk({0, 1, 0})));
}

TEST(VoxelWorld, APlacedVoxelOverlapsObjectsOnTheVoxelLayerOnly) {
    FlatRig rig;
    GameObject& body = rig.rt->scenes().Active().CreateObject("Body");
    body.transform().SetPosition({2.5f, 20.0f, 2.5f});
    body.AddComponent<VoxelWorldObject>();
    // The body stands at y 20 and blocks the cells 20 and 21 but not 22, so it is two cells tall
    // at most. Its column is one cell wide here: the cell next to it is free.
    EXPECT_TRUE(rig.world->VoxelOverlapsObjects({2.5, 20.5, 2.5}, rig.V("Stone"), 0));
    EXPECT_TRUE(rig.world->VoxelOverlapsObjects({2.5, 21.5, 2.5}, rig.V("Stone"), 1));
    EXPECT_FALSE(rig.world->VoxelOverlapsObjects({2.5, 22.5, 2.5}, rig.V("Stone"), 0)) << "above the head";
    EXPECT_FALSE(rig.world->VoxelOverlapsObjects({3.5, 20.5, 2.5}, rig.V("Stone"), 0)) << "beside the body";
    EXPECT_FALSE(rig.world->VoxelOverlapsObjects({2.5, 20.5, 2.5}, rig.V("Water"), 0)) << "water never blocks";
    body.GetComponent<VoxelWorldObject>()->onVoxelLayer = false;
    EXPECT_FALSE(rig.world->VoxelOverlapsObjects({2.5, 20.5, 2.5}, rig.V("Stone"), 0));

    // A physics collider on the voxel layer counts as well; one on another layer does not.
    GameObject& crate = rig.rt->scenes().Active().CreateObject("Crate");
    crate.transform().SetPosition({6.5f, 21.0f, 6.5f});
    // The box reaches 0.2 each way from y 21, from 20.8 to 21.2. It thus pokes into cell 21 and
    // leaves cell 22 free.
    crate.AddComponent<BoxCollider>().size = {0.4f, 0.4f, 0.4f};
    EXPECT_TRUE(rig.world->VoxelOverlapsObjects({6.5, 21.5, 6.5}, rig.V("Stone"), 2));
    EXPECT_FALSE(rig.world->VoxelOverlapsObjects({6.5, 22.5, 6.5}, rig.V("Stone"), 2));
    crate.SetLayer(5);
    EXPECT_FALSE(rig.world->VoxelOverlapsObjects({6.5, 21.5, 6.5}, rig.V("Stone"), 2));
}

TEST(VoxelWorld, WithUnloadingSwitchedOffFarChunksStay) {
    FlatRig rig([](VoxelWorld& w) {
        w.settings.visibleChunkDistance = 1;
        w.settings.unloadMargin = 1;
        w.settings.unloadFarChunks = false;
    });
    GameObject& p = rig.rt->scenes().Active().CreateObject("Player");
    p.AddComponent<VoxelPlayer>().MakeCurrent();
    // 160.5 / 16 is just over 10, so the player stands in chunk (10, 1, 0). The later move to x
    // -160.5 puts it in chunk -11, 21 chunks away and far beyond the distance and margin of 1
    // each.
    p.transform().SetPosition({160.5f, 20, 0.5f});
    ASSERT_TRUE(rig.StepUntil([&] { return rig.world->GetChunk({10, 1, 0}) && rig.world->GetChunk({10, 1, 0})->generated; }));
    p.transform().SetPosition({-160.5f, 20, 0.5f});
    rig.rt.Step(120);
    EXPECT_NE(rig.world->GetChunk({10, 1, 0}), nullptr);
}

TEST(VoxelWorld, FarUnmodifiedChunksAreUnloadedAroundAMovingPlayer) {
    FlatRig rig([](VoxelWorld& w) {
        w.settings.visibleChunkDistance = 1;
        w.settings.unloadMargin = 1;
    });
    GameObject& p = rig.rt->scenes().Active().CreateObject("Player");
    p.AddComponent<VoxelPlayer>().MakeCurrent();
    p.transform().SetPosition({160.5f, 20, 0.5f});
    ASSERT_TRUE(rig.StepUntil([&] {
        Chunk* c = rig.world->GetChunk({10, 1, 0});
        return c && c->generated;
    }));
    // The current chunk follows the player made current above, not the world's start.
    EXPECT_EQ(rig.world->currentChunk(), rig.world->GetChunk({10, 1, 0}));
    // An edit one chunk further along z gives a modified chunk right beside the unmodified one, at
    // nearly the same distance from the player. Only the edit can explain why one stays and the
    // other goes.
    rig.Place(160.5, 20.5, 16.5, "Planks");  // chunk (10, 1, 1) is now modified
    p.transform().SetPosition({-160.5f, 20, 0.5f});
    // The unmodified chunk's removal is the signal that unloading has run; only after it do the
    // checks on the surviving chunks mean anything.
    ASSERT_TRUE(rig.StepUntil([&] { return rig.world->GetChunk({10, 1, 0}) == nullptr; }, 200));
    EXPECT_NE(rig.world->GetChunk({10, 1, 1}), nullptr) << "modified chunks stay";
    EXPECT_NE(rig.world->GetChunk({0, 1, 0}), nullptr) << "the start stays";
}

TEST(VoxelWorld, TrackedObjectsKeepTheirChunkExtentsLoaded) {
    FlatRig rig([](VoxelWorld& w) { w.settings.serverMode = true; });
    GameObject& creature = rig.rt->scenes().Active().CreateObject("Creature");
    creature.transform().SetPosition({-200.5f, 20, 40.5f});
    // Extents of 1 ask for one chunk on each side. The creature is in chunk (-13, 1, 2), since
    // -200.5 / 16 rounds down to -13 and 40.5 / 16 to 2, so three by three chunks are expected
    // around it.
    creature.AddComponent<VoxelWorldObject>().chunkExtents = {1, 1, 1};
    ASSERT_TRUE(rig.StepUntil([&] {
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                Chunk* c = rig.world->GetChunk({-13 + dx, 1, 2 + dz});
                // A chunk may not exist yet on the early steps, so null means keep waiting.
                if (!c || !rig.world->IsChunkRendered(*c)) return false;
            }
        return rig.world->GetChunk({-13, 1, 2})->navigable;
    }));
    EXPECT_FALSE(rig.world->GetChunk({-14, 1, 2})->navigable) << "its outer neighbour was never asked for";
}

// Records what the world hands to a detail generator: the world at Init and the coordinate of each
// chunk at AddDetail. It adds no details, so the terrain stays as generated.
struct RecordingDetails : IDetailGenerator {
    VoxelWorld* initWorld = nullptr;
    int inits = 0;
    std::vector<ChunkCoord> chunks;
    void Init(VoxelWorld& w) override {
        initWorld = &w;
        ++inits;
    }
    void AddDetail(Chunk& c) override { chunks.push_back(c.coord()); }
};

TEST(VoxelWorld, DetailGeneratorsRunAtCommitOnlyWhileSwitchedOn) {
    // Both recorders are declared before the rig and so outlive it, because the world works with
    // the objects themselves and not with copies.
    RecordingDetails a, b;
    FlatRig rig([&](VoxelWorld& w) {
        w.AddDetailGenerator(a);
        w.AddDetailGenerator(b);
    });
    // The index is filled in by the world in the order of adding, starting at 0.
    EXPECT_EQ(a.detailGeneratorIndex, 0);
    EXPECT_EQ(b.detailGeneratorIndex, 1);
    EXPECT_EQ(a.inits, 1);
    EXPECT_EQ(a.initWorld, rig.world);
    EXPECT_TRUE(a.chunks.empty()) << "detail generation starts switched off";
    rig.world->detailGeneration = true;
    // Chunk (0, 1, 30) is far outside the start area, so it and its neighbours are generated after
    // the switch. The exact count of 7 also shows that chunks committed earlier are not sent to
    // the generators afterwards.
    Chunk* c = rig.world->GetChunkAt({0.5, 20, 480.5}, true);
    ASSERT_TRUE(rig.StepUntil([&] { return c->generated; }));
    // The neighbours may be committed after the chunk itself, so the count is taken only when no
    // generation is pending.
    rig.StepUntil([&] { return rig.world->pendingGenerations() == 0; });
    // The chunk and its six neighbours, each once, to both generators.
    EXPECT_EQ(a.chunks.size(), 7u);
    EXPECT_EQ(std::count(a.chunks.begin(), a.chunks.end(), c->coord()), 1);
    EXPECT_EQ(b.chunks, a.chunks);
    rig.world->RemoveDetailGenerator(a);
    rig.world->RemoveDetailGenerator(b);
}

TEST(VoxelWorld, SwitchingDetailGenerationOnGivesTheChunksGrownBeforeOnceEach) {
    RecordingDetails a;
    FlatRig rig([&](VoxelWorld& w) { w.AddDetailGenerator(a); });
    Chunk* early = rig.world->GetChunkAt({0.5, 20, 480.5}, true);
    ASSERT_TRUE(rig.StepUntil([&] { return early->generated && rig.world->pendingGenerations() == 0; }));
    ASSERT_TRUE(a.chunks.empty()) << "grown while switched off";
    std::size_t grown = 0;
    rig.world->chunks().ForEach([&](Chunk& c) { grown += c.generated; });
    rig.world->StartDetailGeneration();
    EXPECT_EQ(a.chunks.size(), grown) << "each chunk grown before the switch, once";
    EXPECT_EQ(std::count(a.chunks.begin(), a.chunks.end(), early->coord()), 1);
    rig.world->StartDetailGeneration();
    EXPECT_EQ(a.chunks.size(), grown) << "switching on again gives nothing twice";
    Chunk* late = rig.world->GetChunkAt({0.5, 20, 800.5}, true);
    ASSERT_TRUE(rig.StepUntil([&] { return late->generated; }));
    EXPECT_EQ(std::count(a.chunks.begin(), a.chunks.end(), late->coord()), 1) << "and later ones at their commit";
    rig.world->RemoveDetailGenerator(a);
}

TEST(VoxelWorld, RandomValuesArePositionSeededAndTheSequenceIsSeeded) {
    FlatRig one, two;
    // Two separate worlds give the same value for the same position, so the result depends on the
    // position and not on earlier calls.
    EXPECT_EQ(one.world->GetRandomValue({10.25, 3, -7.5}), two.world->GetRandomValue({10.25, 3, -7.5}));
    EXPECT_NE(one.world->GetRandomValue({10.25, 3, -7.5}), one.world->GetRandomValue({11.25, 3, -7.5}));
    // Both worlds get the same seed here, and from now on every draw on one must be matched on the
    // other.
    one.world->SetRandomSeed(42);
    two.world->SetRandomSeed(42);
    // The start values lie outside the range 2 to 11, so the first draw replaces both.
    int low = 100, high = -1;
    for (int i = 0; i < 200; ++i) {
        int a = one.world->RandomRange(2, 12);
        EXPECT_EQ(a, two.world->RandomRange(2, 12));
        low = std::min(low, a);
        high = std::max(high, a);
        float f = one.world->RandomFloat();
        // The result is not needed. The draw keeps the second world's sequence level with the
        // first; without it the next RandomRange comparison would fail.
        two.world->RandomFloat();
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
    }
    EXPECT_EQ(low, 2);
    // The upper bound is exclusive: RandomRange(2, 12) gives 2 to 11. The fixed seed makes it
    // repeatable that 200 draws meet both ends.
    EXPECT_EQ(high, 11);
    // An empty range gives 0, so callers may pass the size of an empty list, but must not use the
    // result as an index into it.
    EXPECT_EQ(one.world->RandomInt(0), 0);
}

// Records what reaches the HUD. The text type is appended as a number to player messages, so that
// one string checks both the name and the type.
struct FakeHud : IVoxelUI {
    int inits = 0;
    std::vector<std::string> messages;
    std::vector<float> progress;
    void InitUI() override { ++inits; }
    void AddMessage(const std::string& t, float, bool, bool) override { messages.push_back(t); }
    void AddPlayerMessage(const std::string& n, TextType type, float, bool, bool) override {
        messages.push_back(n + "#" + std::to_string(static_cast<int>(type)));
    }
    // A hidden panel is recorded as -1, so a closing call cannot be taken for a progress value.
    void ToggleInitializationPanel(bool visible, const std::string&, float p) override { progress.push_back(visible ? p : -1); }
};

TEST(VoxelWorld, MessagesReachTheHudOrTheLogWhenThereIsNone) {
    FlatRig rig;
    rig.world->ShowMessage("<color=yellow>Ann joined</color>");
    rig.world->ShowPlayerMessage("<color=yellow>Bob</color>", TextType::PlayerLeft);
    // The log carries the plain text; the markup is only for a HUD.
    EXPECT_EQ(rig.rt.log.Count(LogLevel::Info, "Ann joined"), 1);
    EXPECT_EQ(rig.rt.log.Count(LogLevel::Info, "Bob left the game"), 1);

    FakeHud hud;
    // The plain rig is used because the first check needs a world that has not started yet;
    // FlatRig would already have run through initialisation.
    test::VoxelWorldRig withHud([&](VoxelWorld& w) {
        w.SetWorld(Resolved(FlatWorld(), w.content()));
        w.SetUI(&hud);
    });
    EXPECT_EQ(hud.inits, 0) << "the HUD is set up when the world starts";
    ASSERT_TRUE(withHud.StepUntilInitialized());
    EXPECT_EQ(hud.inits, 1);
    ASSERT_FALSE(hud.progress.empty());
    EXPECT_EQ(hud.progress.back(), -1) << "the loading panel closes at initialisation";
    withHud.world->ShowMessage("hello");
    withHud.world->ShowPlayerMessage("Bob", TextType::PlayerJoined);
    // Markup and wording are left to the HUD: it gets the bare name together with the type, here 3
    // for PlayerJoined. The log must then stay free of the message.
    EXPECT_EQ(hud.messages, (std::vector<std::string>{"hello", "Bob#3"}));
    EXPECT_EQ(withHud.rt.log.Count("hello"), 0);
    // Detaches the HUD, so the world no longer holds a pointer to this local object while the test
    // ends.
    withHud.world->SetUI(nullptr);
}

}  // namespace
}  // namespace qs::voxel

namespace qs::voxel {
namespace {

TEST(VoxelWorldPhysics, RaysHitRealCollidersAndABodyLandsOnTheGeneratedGround) {
    FlatRig rig;
    rig.Place(8.5, 21.5, 0.5, "Stone");
    GameObject& crate = rig.rt->scenes().Active().CreateObject("Crate");
    crate.transform().SetPosition({4.5f, 21.5f, 0.5f});
    crate.AddComponent<BoxCollider>();
    VoxelHitInfo hit;
    RayCastOptions all;
    all.colliderMode = ColliderMode::All;
    ASSERT_TRUE(rig.world->RayCast({0.5, 21.5, 0.5}, {1, 0, 0}, 20, hit, all));
    EXPECT_EQ(hit.collider.Get(), &crate);
    // The default box is one unit wide, so the crate's near face is at x 4, 3.5 from the origin. A
    // tolerance is used since physics works in floats, whereas the voxel distances are compared as
    // doubles.
    EXPECT_NEAR(hit.distance, 3.5, 1e-4);
    all.colliderMode = ColliderMode::IgnoreObject;
    all.ignore = &crate;
    ASSERT_TRUE(rig.world->RayCast({0.5, 21.5, 0.5}, {1, 0, 0}, 20, hit, all));
    EXPECT_EQ(hit.voxel->name, "Stone");

    GameObject& ball = rig.rt->scenes().Active().CreateObject("Ball");
    // Dropped well away from the crate and the stone, in another chunk, so it can only land on the
    // generated ground. With radius 0.5 its centre comes to rest at 20.5.
    ball.transform().SetPosition({-3.5f, 30.0f, -3.5f});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    ball.AddComponent<Rigidbody>();
    rig.rt.Step(240);
    EXPECT_NEAR(ball.transform().position().y, 20.5f, 0.1f) << "resting on the grass top at y 20";
}

}  // namespace
}  // namespace qs::voxel

namespace qs::voxel {
namespace {

TEST(VoxelWorld, PositionsFromOutsideThatAreNotNumbersOrHugeAreHarmless) {
    FlatRig rig;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each entry fails in its own way: not a number, infinite, far beyond any integer, and beyond
    // 32 bits (3e9 against about 2.1e9). Converting such a double to an integer is undefined in
    // C++, so the check has to come before the conversion. Apart from the infinite one, y is 20,
    // so the vertical range alone does not reject them.
    const glm::dvec3 bad[] = {{nan, 20, 0}, {0, inf, 0}, {1e300, 20, -1e300}, {3e9, 20, 3e9}};
    VoxelHitInfo hit;
    for (const glm::dvec3& p : bad) {
        EXPECT_FALSE(rig.world->PlaceVoxel(p, rig.V("Stone")));
        EXPECT_FALSE(rig.world->RayCast(p, {1, 0, 0}, 10, hit));
        EXPECT_EQ(rig.world->DamageBlocksInRadius(p, 100, 3), 0);
        // These calls promise no particular value for such input, so their results are ignored;
        // the test asks only that they return.
        rig.world->GetTerrainHeight(p);
        rig.world->IsWaterAt(p);
        rig.world->GetRandomValue(p);
        rig.world->GetChunkAt(p, true);
    }
    // A direction or reach that is not a number is refused too. Every comparison with NaN is
    // false, so a loop that ends on a distance test might otherwise never end or stop at random.
    EXPECT_FALSE(rig.world->RayCast({0.5, 21, 0.5}, {static_cast<float>(nan), 0, 0}, 10, hit));
    EXPECT_FALSE(rig.world->RayCast({0.5, 21, 0.5}, {1, 0, 0}, nan, hit));
    // Chunks were also requested at the bad positions, and the work of streaming happens in later
    // updates. A few steps let any trouble from those requests show up inside this test.
    rig.rt.Step(5);
}

}  // namespace
}  // namespace qs::voxel
