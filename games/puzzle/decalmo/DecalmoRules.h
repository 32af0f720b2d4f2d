#pragma once
// The piece count of a level of the sticker puzzle and the turn of each sticker.
#include <functional>

namespace decalmo {

// Stickers for level `level`: 3, or 4 every fifth level, below 10; from 10 a draw r1 in [0, 100) (taken
// first) makes it 4 when above 50, and on fifth levels a second draw r2 picks 5 or 4 (below 30) or 6 or 5.
// `draw` gives integers in [0, 100).
int pieceCountByLevel(int level, const std::function<int()>& draw);
// The y turn of sticker i of n: 360 / n apart, starting at -90 for three.
int stickerAngle(int n, int i);

}  // namespace decalmo
