// A fair client's placements meet no refusal it could have seen coming: what its own copy of
// the world shows the server would refuse is never sent. A race it cannot see (another player
// filling the cell first) is still refused by the server, which tells the loser, so its
// inventory and hand end as the server copy's and its world shows the winner's block.
#include "game/player/build_rules.h"
#include "support/attack_session.h"

#include <gtest/gtest.h>

#include <string>

namespace qs::test {
namespace {

using game::NetworkPlayer;

constexpr const char* REFUSED_PLACEMENT = "Command CmdPlaceVoxel dropped: ";

class FairBuilding : public ::testing::Test {
protected:
    NetworkPlayer& Own(int i) { return a.Local(*a.peers[i]); }
    NetworkPlayer& OnServer(int i) { return a.s.OnServer(*a.peers[i]); }
    voxel::VoxelWorld& WorldOf(int i) { return a.World(*a.peers[i]); }
    int Refusals() {
        int n = 0;
        for (const LogLine& line : a.host->log.Lines()) n += line.text.rfind(REFUSED_PLACEMENT, 0) == 0;
        return n;
    }
    // Each runtime has its own catalogue: a client's items and voxels are its own.
    const voxel::ItemDefinition* ItemOf(int i, const char* item) { return WorldOf(i).content().Item(item); }
    static std::string NameOf(const voxel::VoxelDefinition* type) { return type ? type->name : "empty"; }
    static std::string NameOf(const voxel::ItemDefinition* item) { return item ? item->name : "nothing"; }
    std::string CellOf(TestRuntime& t, const glm::dvec3& cell) { return NameOf(AttackSession::CellType(t, cell)); }
    float Quantity(int i, const char* item) { return Own(i).inventory()->GetItemQuantity(ItemOf(i, item)); }
    float Carried(int i, const char* item) { return OnServer(i).serverInventory().Quantity(a.Item(item)); }

    // Client `i` holds exactly `quantity` of `item`, in its own inventory and in what its server copy carries.
    void Holds(int i, const char* item, float quantity) {
        const voxel::ItemDefinition* def = a.Item(item);
        const voxel::ItemDefinition* ownDef = ItemOf(i, item);
        voxel::PlayerInventory& own = *Own(i).inventory();
        if (const float had = own.GetItemQuantity(ownDef); had > 0) own.ConsumeItem(ownDef, had);
        OnServer(i).serverInventory().Take(def, Carried(i, item));
        own.AddInventoryItem(ownDef, quantity);
        OnServer(i).serverInventory().Add(def, quantity);
        own.SetSelectedItemIndex(own.IndexOf(ownDef));
        ASSERT_TRUE(a.s.group.StepUntil([&] { return OnServer(i).combat().serverHandItem() == def; }, 60)) << item;
        a.s.group.Step(60);  // the block's cooldown over
    }
    // Client `i`'s crosshair on the voxel at `cell` of its own world, on the face with `normal`
    // (zero: the ray started inside that voxel).
    void Aim(int i, const glm::dvec3& cell, const glm::vec3& normal) {
        voxel::VoxelWorld& world = WorldOf(i);
        voxel::Chunk* chunk = nullptr;
        int index = 0;
        world.GetVoxel(cell, &chunk, &index);
        ASSERT_NE(chunk, nullptr);
        world.crosshairHit = voxel::VoxelHitInfo::OnVoxel(*chunk, index, cell, cell + glm::dvec3(normal) * 0.5, normal);
        world.crosshairHit.voxel = world.GetVoxelDefinition(cell);
    }
    // Sets `cell` on the server, and waits until every client's world shows it.
    void SetEverywhere(const glm::dvec3& cell, const char* type) {
        AttackSession::SetCell(*a.host, cell, type ? a.Voxel(type) : nullptr);
        const std::string name = type ? type : "empty";
        ASSERT_TRUE(a.s.group.StepUntil([&] {
            for (TestRuntime* t : a.peers)
                if (CellOf(*t, cell) != name) return false;
            return true;
        }, 120)) << name;
    }
    // A clear cell two metres ahead of both players' eyes, on stone, within both players' reach.
    glm::dvec3 CellBetweenThem() {
        const glm::dvec3 mid = (glm::dvec3(OnServer(0).EyePosition()) + glm::dvec3(OnServer(1).EyePosition())) * 0.5;
        const glm::dvec3 cell = voxel::VoxelWorld::SnapToCell(mid + glm::dvec3(0, 0, 2));
        for (int dy = 0; dy <= 2; ++dy) SetEverywhere(cell + glm::dvec3(0, dy, 0), nullptr);
        SetEverywhere(cell - glm::dvec3(0, 1, 0), "Stone");
        return cell;
    }

    AttackSession a{2};
};

TEST_F(FairBuilding, WhatTheClientsOwnWorldShowsTakenIsNeitherSentNorSpent) {
    const glm::dvec3 B = CellBetweenThem();
    const glm::dvec3 stone = B - glm::dvec3(0, 1, 0);
    struct Case {
        const char* label;
        const char* filled;  // what the server put in B, which the client's world shows
        glm::dvec3 aimed;    // the voxel under the crosshair
        glm::vec3 normal;
    };
    const Case cases[] = {
        // The crosshair was taken before the chunk change that filled B arrived.
        {"a crosshair older than the cell's change", "Brick", stone, {0, 1, 0}},
        // A camera inside a block: the ray's first voxel is the block itself, struck on no face.
        {"from inside a block", "Brick", B, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SetEverywhere(B, c.filled);
        Holds(0, "Planks", 3);
        const int refusals = Refusals();
        Aim(0, c.aimed, c.normal);
        Own(0).Build();
        EXPECT_FLOAT_EQ(Quantity(0, "Planks"), 3) << c.label << ": nothing spent";
        a.s.group.Step(30);
        EXPECT_EQ(Refusals(), refusals) << c.label << ": nothing the server refused was sent";
        EXPECT_EQ(AttackSession::CellType(*a.host, B), a.Voxel(c.filled)) << c.label;
        EXPECT_FLOAT_EQ(Carried(0, "Planks"), 3) << c.label;
    }
}

TEST_F(FairBuilding, TheLoserOfARaceForACellIsToldAndFollowsTheServer) {
    const glm::dvec3 B = CellBetweenThem();
    const glm::dvec3 stone = B - glm::dvec3(0, 1, 0);
    // With more blocks in hand, and with the last one, whose spending empties the hand.
    for (const float blocks : {3.0f, 1.0f}) {
        SetEverywhere(B, nullptr);
        Holds(0, "Planks", blocks);
        Holds(1, "Planks", blocks);
        const int refusals = Refusals();
        // Both see B free and build into it in the same frame: one of them is first at the server.
        Aim(0, stone, {0, 1, 0});
        Aim(1, stone, {0, 1, 0});
        Own(0).Build();
        Own(1).Build();
        ASSERT_TRUE(a.s.group.StepUntil([&] { return Refusals() > refusals; }, 60)) << blocks;
        EXPECT_EQ(a.host->log.Count(LogLevel::Warning, std::string(REFUSED_PLACEMENT) + game::BuildRules::CELL_TAKEN),
                  refusals + 1)
            << blocks << ": the server's rule stays";
        EXPECT_EQ(AttackSession::CellType(*a.host, B), a.Voxel("Planks"));
        ASSERT_TRUE(a.s.group.StepUntil([&] {
            for (int i : {0, 1})
                if (CellOf(*a.peers[i], B) != "Planks" || Quantity(i, "Planks") != Carried(i, "Planks"))
                    return false;
            return true;
        }, 60)) << blocks << ": each client's world and inventory as the server's";
        EXPECT_FLOAT_EQ(Carried(0, "Planks") + Carried(1, "Planks"), 2 * blocks - 1) << blocks << ": one block spent";
        a.s.group.Step(10);
        for (int i : {0, 1}) {
            EXPECT_FLOAT_EQ(Quantity(i, "Planks"), Carried(i, "Planks")) << blocks << " client " << i;
            EXPECT_EQ(NameOf(Own(i).currentItem()), NameOf(OnServer(i).combat().serverHandItem())) << blocks << " client " << i << "'s hand";
        }
    }
}

}  // namespace
}  // namespace qs::test
