#pragma once
// The robot race's numbers: the road table, upgrade prices, the robots' drive force and speed by
// upgrade level, the opponent's speed by level, the win rate and its texts, and how a drawn point
// becomes a path point. Stored levels are outside input and are brought into range here.
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace stompery::rules {

inline constexpr const char* kSpeedLevelKey = "speed_level";
inline constexpr const char* kTorqueLevelKey = "torque_level";
// Stored upgrade levels beyond this read as this; negative ones as 0.
inline constexpr int kMaxUpgradeLevel = 1000;
inline constexpr int kRoadRows = 10;

// One row of the road table: the number of robots and the road's pieces, "start" to "end".
struct LevelData {
    int type = 2;
    std::vector<std::string> roads;
};

int clampLevel(int stored);
// The row of a level (level mod 10; negative levels wrap).
const LevelData& levelData(int level);
// min(10 L + 100, 500) for types 0 (speed) and 1 (torque); other types 0.
int upgradePrice(int type, int storedLevel);
// 200 .. 400 by "torque_level".
float playerDriveForce(int torqueLevel);
// 6 .. 10 by "speed_level".
float playerSpeed(int speedLevel);
// clamp(level / 10 + 3, 5, 9) in floating point.
float opponentSpeed(int level);
// truncate(clamp(lead / 3, 1, 4)); 1 for a lead that is not a number.
int winRate(float lead);
// "Amazing!", "Excellent", "Good", or empty for rate 1.
std::string sealText(int rate);
// "Coins X<rate> = <count> ".
std::string coinsText(int rate, int count);
// A drawn point in the anchor's local space as a path point: (z, y, x) / 100.
engine::Vector3 drawnToPath(const engine::Vector3& anchorLocal);

}  // namespace stompery::rules
