#include "game/objects/loot.h"

#include "engine/random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs::game {

int DrawLootRow(const Loot& row, Random& random) {
    // The draw is uniform in 0..1 with both ends included: a certain row must not miss on a 1.
    const float v = random.Value();
    if (!(v < row.probability || row.probability >= 1)) return 0;
    // Random::Range's upper end is exclusive, and the table's is not.
    const std::int32_t top = row.maxAmount < std::numeric_limits<std::int32_t>::max() ? row.maxAmount + 1 : row.maxAmount;
    const int amount = random.Range(row.minAmount, top);
    return amount > 0 && row.item ? amount : 0;
}

void SanitizeLoot(std::vector<Loot>& table) {
    constexpr std::int32_t MOST = 100000;  // items of one row in one draw
    for (Loot& row : table) {
        row.probability = std::isfinite(row.probability) ? std::clamp(row.probability, 0.0f, 1.0f) : 0.0f;
        row.minAmount = std::clamp(row.minAmount, 0, MOST);
        row.maxAmount = std::clamp(row.maxAmount, row.minAmount, MOST);
    }
}

}  // namespace qs::game
