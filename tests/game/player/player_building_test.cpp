// Placing blocks with the host's own player, whose world is the server's: where the block goes
// for each kind of crosshair hit, what is spent, the rotation toward the player, the overlap
// test, build mode and the push that keeps the head out of a new block.
#include "engine/render/render_effects.h"
#include "support/attack_session.h"

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <optional>

namespace qs::test {
namespace {

using game::NetworkPlayer;

class Building : public ::testing::Test {
protected:
    void SetUp() override { a.PlaceHostInTheSky(); }

    // The host holds exactly `quantity` of `item`.
    void Holds(const char* item, float quantity) {
        voxel::PlayerInventory& inventory = *a.Host().inventory();
        const voxel::ItemDefinition* def = a.Item(item);
        if (float had = inventory.GetItemQuantity(def); had > 0) inventory.ConsumeItem(def, had);
        a.Host().serverInventory().Take(def, a.Host().serverInventory().Quantity(def));
        a.HostHolds(item, quantity);
        // Building is a primary attack: a fair client places no faster than the block's cooldown.
        a.s.group.Step(31);
    }
    float Quantity(const char* item) { return a.Host().inventory()->GetItemQuantity(a.Item(item)); }

    // The crosshair on the voxel at `cell` (a cell centre), struck on the face with `normal`.
    void Aim(const glm::dvec3& cell, const glm::vec3& normal) {
        voxel::VoxelWorld& world = a.ServerWorld();
        voxel::Chunk* chunk = nullptr;
        int index = 0;
        world.GetVoxel(cell, &chunk, &index);
        ASSERT_NE(chunk, nullptr);
        world.crosshairHit = voxel::VoxelHitInfo::OnVoxel(*chunk, index, cell, cell + glm::dvec3(normal) * 0.5, normal);
        world.crosshairHit.voxel = world.GetVoxelDefinition(cell);
    }
    void AimAtNothing() { a.ServerWorld().crosshairHit = {}; }
    void Face(float yawDegrees) {
        a.Host().transform().SetRotation(glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0)));
    }
    glm::dvec3 Camera() { return glm::dvec3(a.Host().body().camera()->position()); }

    AttackSession a{1};
};

TEST_F(Building, EachCrosshairHitPlacesWhereTheRulesSay) {
    const glm::dvec3 X = voxel::VoxelWorld::SnapToCell(Camera() + glm::dvec3(0, 0, 3));
    const glm::dvec3 front(0, 0, -1);
    struct Case {
        const char* label;
        const char* hand;
        float quantity;
        const char* target;  // type of the voxel under the crosshair; null: nothing under it
        glm::vec3 normal;
        float yaw;                          // degrees the body is turned from +z
        std::optional<glm::dvec3> placed;   // offset from X of the new block; none: nothing placed
        const char* placedType;
        float amount;
        int rotation;
        bool buildMode;
    };
    const glm::vec3 side(0, 0, -1), top(0, 1, 0);
    const Case cases[] = {
        {"against a solid side", "Stone", 3, "Dirt", side, 0, front, "Stone", 1, 0, false},
        {"into leaves", "Stone", 3, "Leaves", side, 0, glm::dvec3(0), "Stone", 1, 0, false},
        {"on top of a plant", "Stone", 3, "TallGrass", top, 0, std::nullopt, nullptr, 0, 0, false},
        {"onto water's top", "Stone", 3, "Water", top, 0, std::nullopt, nullptr, 0, 0, false},
        {"into thin air", "Stone", 3, nullptr, side, 0, std::nullopt, nullptr, 0, 0, false},
        {"half a block", "Stone", 0.5f, "Dirt", side, 0, front, "Stone", 0.5f, 0, false},
        {"a slab on a slab", "StoneSlab", 3, "StoneSlab", side, 0, glm::dvec3(0), "Cobblestone", 1, 0, false},
        {"wood facing +x", "Wood", 3, "Dirt", side, 90, front, "Wood", 1, 1, false},
        {"wood facing -x", "Wood", 3, "Dirt", side, -90, front, "Wood", 1, 3, false},
        {"wood facing -z", "Wood", 3, "Dirt", side, 180, front, "Wood", 1, 2, false},
        {"stone does not turn", "Stone", 3, "Dirt", side, 90, front, "Stone", 1, 0, false},
        {"in build mode", "Stone", 3, "Dirt", side, 0, front, "Stone", 1, 0, true},
        {"a torch stands as a block of its own", "Torch", 3, "Dirt", side, 0, front, "Torch", 1, 0, false},
    };
    for (const Case& c : cases) {
        for (const glm::dvec3& at : {X, X + front, X + glm::dvec3(top)}) AttackSession::SetCell(*a.host, at, nullptr);
        Face(c.yaw);
        Holds(c.hand, c.quantity);
        a.ServerWorld().buildMode = c.buildMode;
        if (c.target) {
            AttackSession::SetCell(*a.host, X, a.Voxel(c.target));
            Aim(X, c.normal);
        } else {
            AimAtNothing();
        }
        a.Host().Build();
        a.s.group.Step(3);
        const float spent = c.quantity - Quantity(c.hand);
        if (!c.placed) {
            EXPECT_EQ(spent, 0) << c.label;
            EXPECT_EQ(AttackSession::CellType(*a.host, X + front), nullptr) << c.label;
            EXPECT_EQ(AttackSession::CellType(*a.host, X + glm::dvec3(top)), nullptr) << c.label;
            continue;
        }
        const glm::dvec3 at = X + *c.placed;
        const voxel::Cell cell = a.ServerWorld().GetVoxel(at);
        EXPECT_EQ(AttackSession::CellType(*a.host, at), a.Voxel(c.placedType)) << c.label;
        EXPECT_FLOAT_EQ(voxel::CellAmount(cell), c.amount) << c.label;
        EXPECT_EQ(voxel::CellRotation(cell), c.rotation) << c.label;
        EXPECT_FLOAT_EQ(spent, c.buildMode ? 0 : std::min(c.quantity, 1.0f)) << c.label;
    }
    a.ServerWorld().buildMode = false;

    // Water goes three units ahead into thin air; nothing under the crosshair is needed.
    Face(0);
    Holds("Water", 2);
    AimAtNothing();
    const glm::dvec3 ahead = voxel::VoxelWorld::SnapToCell(Camera() + glm::dvec3(0, 0, 3));
    AttackSession::SetCell(*a.host, ahead, nullptr);  // thin air, where the last case left its dirt
    a.Host().Build();
    a.s.group.Step(3);
    EXPECT_EQ(AttackSession::CellType(*a.host, ahead), a.Voxel("Water"));
    EXPECT_FLOAT_EQ(Quantity("Water"), 1);
}

TEST_F(Building, ABlockThatWouldEncloseTheBodyIsCancelledButAPromotionPushesTheHeadOut) {
    NetworkPlayer& p = a.Host();
    const glm::dvec3 feet = glm::dvec3(p.transform().position());
    const glm::dvec3 ground = voxel::VoxelWorld::SnapToCell(feet) - glm::dvec3(0, 1, 0);
    AttackSession::SetCell(*a.host, ground, a.Voxel("Dirt"));
    p.body().firstPerson()->cancelBuildSound = MakeClip("cancel");
    const std::uint64_t soundsBefore = RenderEffects::Of(**a.host).soundsRequested();
    Holds("Stone", 3);
    Aim(ground, {0, 1, 0});
    p.Build();
    a.s.group.Step(3);
    EXPECT_EQ(AttackSession::CellType(*a.host, ground + glm::dvec3(0, 1, 0)), nullptr) << "the body stands there";
    EXPECT_FLOAT_EQ(Quantity("Stone"), 3) << "nothing spent";
    EXPECT_EQ(RenderEffects::Of(**a.host).soundsRequested(), soundsBefore + 1) << "the cancel sound";

    // A slab in the camera's own cell promotes in place, and the head moves out along the face.
    const glm::vec3 camera = p.body().camera()->position();
    p.transform().Translate(glm::vec3(std::floor(camera.x) + 0.5f - camera.x, 0, std::floor(camera.z) + 0.5f - camera.z));
    const glm::dvec3 head = voxel::VoxelWorld::SnapToCell(Camera());
    AttackSession::SetCell(*a.host, head, a.Voxel("StoneSlab"));
    Holds("StoneSlab", 3);
    Aim(head, {0, 0, -1});
    const glm::vec3 before = p.transform().position();
    p.Build();
    a.s.group.Step(3);
    EXPECT_EQ(AttackSession::CellType(*a.host, head), a.Voxel("Cobblestone"));
    EXPECT_EQ(p.transform().position(), before + glm::vec3(0, 0, -1));
}

}  // namespace
}  // namespace qs::test
