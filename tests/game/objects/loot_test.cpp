// One row of a loot table drawn many times: what it can give and what it never gives.
#include "engine/random.h"
#include "game/objects/loot.h"
#include "voxel/item_definition.h"

#include <gtest/gtest.h>

#include <set>

namespace qs::game {
namespace {

TEST(Loot, EachRowGivesOnlyWhatItsProbabilityAndAmountsAllow) {
    voxel::ItemDefinition arrow;
    arrow.name = "Arrow";
    struct Case {
        const char* what;
        Loot row;
        std::set<int> expected;  // every amount the draws give, 0 for nothing
    };
    const Case cases[] = {
        {"amounts 0..0 never drop, whatever the probability", {&arrow, 1, 0, 0}, {0}},
        {"probability 1 and 1..1 always give one", {&arrow, 1, 1, 1}, {1}},
        {"the upper amount is reached", {&arrow, 1, 1, 3}, {1, 2, 3}},
        {"probability 0 never drops", {&arrow, 0, 1, 5}, {0}},
        {"a row without an item drops nothing", {nullptr, 1, 1, 5}, {0}},
        {"half the time", {&arrow, 0.5f, 2, 2}, {0, 2}},
    };
    Random random(42);
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 400; ++i) seen.insert(DrawLootRow(c.row, random));
        EXPECT_EQ(seen, c.expected) << c.what;
    }
}

TEST(Loot, ContentNumbersAreKeptInRange) {
    voxel::ItemDefinition arrow;
    std::vector<Loot> table = {{&arrow, 7, -3, -9}, {&arrow, -1, 5, 2}, {&arrow, 0.5f, 1, 2000000}};
    SanitizeLoot(table);
    EXPECT_EQ(table[0].probability, 1);
    EXPECT_EQ(table[0].minAmount, 0);
    EXPECT_EQ(table[0].maxAmount, 0);
    EXPECT_EQ(table[1].probability, 0);
    EXPECT_EQ(table[1].maxAmount, 5) << "the upper amount is never below the lower";
    EXPECT_EQ(table[2].maxAmount, 100000);
}

}  // namespace
}  // namespace qs::game
