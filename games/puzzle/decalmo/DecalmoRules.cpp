/*
 * Works out a level's sticker count and each sticker's turn without touching the scene; randomness
 * comes in through a callback, so results can be reproduced.
 */
#include "games/puzzle/decalmo/DecalmoRules.h"

namespace decalmo {

int pieceCountByLevel(int level, const std::function<int()>& draw) {
    // Levels count from zero, so 4, 9 and 14 are fifth levels; widening first keeps level + 1 from
    // overflowing.
    const bool fifth = (static_cast<long long>(level) + 1) % 5 == 0;
    if (level < 10) return fifth ? 4 : 3;
    const int r1 = draw();
    if (!fifth) return r1 > 50 ? 4 : 3;
    const int r2 = draw();
    if (level < 30) return r2 > 50 ? 5 : 4;
    return r2 > 50 ? 6 : 5;
}

int stickerAngle(int n, int i) {
    if (n < 1) return 0;
    return (n == 3 ? -90 : 0) + 360 / n * i;
}

}  // namespace decalmo
