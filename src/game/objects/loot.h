// A loot table: rows of what may drop when a creature dies or a chest opens, each drawn on its
// own (a row can drop with any other). The table belongs to the template and is only read.
#pragma once

#include <cstdint>
#include <vector>

namespace qs {
class Random;
}
namespace qs::voxel {
struct ItemDefinition;
}

namespace qs::game {

struct Loot {
    const voxel::ItemDefinition* item = nullptr;  // a row without an item drops nothing
    float probability = 0;                        // chance of the row, 0..1
    std::int32_t minAmount = 0;
    std::int32_t maxAmount = 0;                   // inclusive
};

// One row's draw: a value below the row's probability, then an amount from minAmount to maxAmount
// inclusive. How many of the row's item drop; 0 when the row gives nothing this time (an amount
// of 0 or less, or no item).
int DrawLootRow(const Loot& row, Random& random);

// Keeps a loot table's numbers in range (content is outside input): probabilities in 0..1, amounts
// at least 0 and ordered, so every draw is well defined.
void SanitizeLoot(std::vector<Loot>& table);

}  // namespace qs::game
