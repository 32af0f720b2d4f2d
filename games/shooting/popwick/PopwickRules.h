#pragma once
// The shooter's numbers: shot speed and balloon size by upgrade level, upgrade prices, the course's
// stage names and the win rate. Stored levels are outside input and are brought into range here.
#include <array>
#include <string>

namespace popwick::rules {

inline constexpr const char* kSpeedLevelKey = "speed_level";
inline constexpr const char* kSizeLevelKey = "size_level";
// Stored upgrade levels beyond this read as this; negative ones as 0.
inline constexpr int kMaxUpgradeLevel = 1000;
inline constexpr int kStageTableSize = 11;
inline constexpr int kIslandCount = 5;

// A stored upgrade level brought into [0, kMaxUpgradeLevel].
int clampLevel(int stored);
// 5 + 15 * (1 - 0.9^(L + 1)) for the stored "speed_level" L.
float shotSpeed(int speedLevel);
// 2 + 0.5 * (1 - 0.9^(L + 1)) for the stored "size_level" L.
float balloonSize(int sizeLevel);
// Price of upgrade `type` (0 speed, 1 size) at stored level L: min(100 + 10 L, 500); other types 0.
int upgradePrice(int type, int storedLevel);
// The two ordinary stage numbers of a level (row level mod 11; negative levels wrap).
std::array<int, 2> stagePair(int level);
// 3 when every attacker of the course is caught, else 0; a course without attackers pays no bonus.
int winRate(int caught, int total);

}  // namespace popwick::rules
