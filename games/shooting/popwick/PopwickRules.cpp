/*
 * Stateless arithmetic and one table lookup. The upgrade formulas share one clamp, so a stored
 * level of any size gives a finite speed, size and price.
 */
#include "games/shooting/popwick/PopwickRules.h"

#include <algorithm>
#include <cmath>

namespace popwick::rules {

int clampLevel(int stored) { return std::clamp(stored, 0, kMaxUpgradeLevel); }

float shotSpeed(int speedLevel) {
    return 5.0f + 15.0f * (1.0f - std::pow(0.9f, static_cast<float>(clampLevel(speedLevel) + 1)));
}

float balloonSize(int sizeLevel) {
    return 2.0f + 0.5f * (1.0f - std::pow(0.9f, static_cast<float>(clampLevel(sizeLevel) + 1)));
}

int upgradePrice(int type, int storedLevel) {
    if (type != 0 && type != 1) return 0;
    // The clamp comes first: level 1000 gives 10100 before the cap, far from int overflow.
    return std::min(100 + 10 * clampLevel(storedLevel), 500);
}

std::array<int, 2> stagePair(int level) {
    static constexpr std::array<std::array<int, 2>, kStageTableSize> table{{
        {0, 3}, {0, 1}, {0, 2}, {0, 4}, {0, 7}, {1, 4}, {5, 3}, {1, 8}, {1, 9}, {3, 6}, {6, 8}}};
    int row = level % kStageTableSize;
    // The remainder keeps the dividend's sign: -1 % 11 is -1, which becomes row 10.
    if (row < 0) row += kStageTableSize;
    return table[static_cast<std::size_t>(row)];
}

int winRate(int caught, int total) {
    if (total <= 0) return 0;
    return caught / total >= 1 ? 3 : 0;
}

}  // namespace popwick::rules
