// The building rules on a level world, without a player or a network: what the server allows
// for each kind of cell, and that whatever the owner's client chooses from its crosshair the
// server allows too.
#include "game/player/build_rules.h"
#include "support/voxel_world_fixture.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::BuildRules;

class Rules : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.StepUntilInitialized()); }
    const voxel::VoxelDefinition* V(const char* name) { return rig.world->content().Voxel(name); }
    void Set(const glm::dvec3& at, const char* type) { rig.world->PlaceVoxel(at, type ? V(type) : nullptr); }

    VoxelWorldRig rig{[](voxel::VoxelWorld& w) { w.SetWorld(Resolved(FlatWorld(), w.content())); }};
    const glm::dvec3 above{0.5, 20.5, 0.5};  // the cell on the grass
};

TEST_F(Rules, TheServerAllowsWhatCouldComeFromACrosshairAndNamesWhatCouldNot) {
    struct Case {
        const char* label;
        const char* hand;
        const char* type;
        glm::dvec3 at;
        const char* there;  // what the cell holds first (null: empty)
        const char* refusal;
        bool replacing;
    };
    const Case cases[] = {
        {"on the grass", "Stone", "Stone", above, nullptr, nullptr, false},
        {"into leaves", "Stone", "Stone", above, "Leaves", nullptr, false},
        {"into water", "Stone", "Stone", above, "Water", nullptr, false},
        {"into the grass itself", "Stone", "Stone", above - glm::dvec3(0, 1, 0), nullptr, BuildRules::CELL_TAKEN, false},
        {"into another's block", "Stone", "Stone", above, "Brick", BuildRules::CELL_TAKEN, false},
        {"into thin air", "Stone", "Stone", above + glm::dvec3(0, 3, 0), nullptr, BuildRules::NOTHING_TO_BUILD_ON, false},
        {"water into thin air", "Water", "Water", above + glm::dvec3(0, 3, 0), nullptr, nullptr, false},
        {"another block than the hand's", "Stone", "Brick", above, nullptr, BuildRules::NOT_THE_BLOCK_IN_HAND, false},
        {"a slab promoted on a slab", "StoneSlab", "Cobblestone", above, "StoneSlab", nullptr, true},
        {"a promotion onto anything else", "StoneSlab", "Cobblestone", above, nullptr, BuildRules::CELL_TAKEN, false},
    };
    for (const Case& c : cases) {
        for (const glm::dvec3& at : {above, above + glm::dvec3(0, 3, 0)}) Set(at, nullptr);
        if (c.there) Set(c.at, c.there);
        bool replacing = false;
        const char* refusal = BuildRules::Refusal(*rig.world, *V(c.hand), c.at, *V(c.type), replacing);
        EXPECT_STREQ(refusal ? refusal : "allowed", c.refusal ? c.refusal : "allowed") << c.label;
        EXPECT_EQ(replacing, c.replacing) << c.label;
    }
}

TEST_F(Rules, WhateverTheCrosshairChoosesTheServerAllows) {
    const glm::vec3 normals[] = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    const char* targets[] = {"Grass", "Leaves", "Water", "StoneSlab", "TallGrass"};
    const char* hands[] = {"Stone", "Water", "StoneSlab", "Wood"};
    int chosen = 0;
    for (const char* target : targets)
        for (const char* hand : hands)
            for (const glm::vec3& normal : normals) {
                Set(above, target);
                for (const glm::vec3& n : normals) Set(above + glm::dvec3(n), nullptr);
                voxel::Chunk* chunk = nullptr;
                int index = 0;
                rig.world->GetVoxel(above, &chunk, &index);
                voxel::VoxelHitInfo hit = voxel::VoxelHitInfo::OnVoxel(*chunk, index, above, above + glm::dvec3(normal) * 0.5, normal);
                hit.voxel = V(target);
                const glm::vec3 forward = -normal;
                const auto placement = BuildRules::Choose(*rig.world, *V(hand), hit, above + glm::dvec3(normal) * 3.0, forward);
                if (!placement) continue;
                ++chosen;
                bool replacing = false;
                const char* refusal = BuildRules::Refusal(*rig.world, *V(hand), placement->cell, *placement->type, replacing);
                EXPECT_EQ(refusal, nullptr) << hand << " on " << target << " at normal " << normal.x << normal.y << normal.z << ": "
                                            << refusal;
                EXPECT_EQ(replacing, placement->replacing) << hand << " on " << target;
            }
    EXPECT_GT(chosen, 50) << "most of the hits place something";
}

}  // namespace
}  // namespace qs::test
