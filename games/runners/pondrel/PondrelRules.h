#pragma once
// The influencer runner's numbers: gate values, ranks by follower count, the plate's fill, the short
// number format, the finishing platform and the live stream's comment rate.
#include <string>

namespace pondrel::rules {

inline constexpr int kRankCount = 5;
inline constexpr int kStartFollowers = 100;

// Followers a gate of `type` adds (negative: takes away): 1 +10, 2 -20, 3 +20, 4 -40, 5 +100, 6 +50,
// 7 -100; any other type gives 0.
int gateValue(int type);

// Rank of a follower count: 0 up to 100, 1 up to 200, 2 up to 300, 3 up to 400, 4 above.
int rankOf(int followers);
// Lower bound of a rank's band: 0, 100, 200, 300, 400 (ranks outside 0..4 are clamped).
int rankBase(int rank);
// Animator walk state of a rank: 26, 27, 28, 32, 32 (ranks outside 0..4 are clamped).
int walkState(int rank);
// "Nano", "Micro", "Mid-tier", "Macro", "Mega" (ranks outside 0..4 are clamped).
const char* rankName(int rank);

// The plate's fill: min(1, (f - base) / 100) in floating point, base the band's lower bound; 0 when negative.
float plateFill(int followers);

// Decimal below 1000, then whole thousands "K", millions "M", billions "B" (integer division).
std::string simpleFormat(long long n);

// Finishing platform for a rank: rank - 1, at least 0 (0 up to 200 followers, 1, 2, 3 above 400).
int platformIndex(int rank);

// Seconds between two chat lines: 50 / max(followers, 1), in floating point.
float commentWait(int followers);

}  // namespace pondrel::rules
