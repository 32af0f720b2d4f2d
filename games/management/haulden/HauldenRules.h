#pragma once
// The garbage-truck game's numbers: the three upgrades' effects and prices by stored level, and the share
// of the debris stored. Stored levels are outside input and are brought into range here.

namespace haulden::rules {

inline constexpr const char* kSpeedLevelKey = "speed_level";
inline constexpr const char* kAmountLevelKey = "amount_level";
inline constexpr const char* kCapacityLevelKey = "capacity_level";
// Stored upgrade levels beyond this read as this; negative ones as 0.
inline constexpr int kMaxUpgradeLevel = 1000;
// Share of the debris that completes a level, and the share that pays the bonus.
inline constexpr float kCompleteShare = 0.7f;
inline constexpr float kPerfectShare = 1.0f;

// A stored upgrade level brought into [0, kMaxUpgradeLevel].
int clampLevel(int stored);
// Truck capacity: the integer part of 100 + 900 * (1 - 0.9^C).
int capacity(int capacityLevel);
// Crew size: 15 + 3 * A.
int crewSize(int amountLevel);
// Seconds between two launches: max(0.5 * 0.9^S, 0.001).
float launchInterval(int speedLevel);
// A walking worker's speed cap: min(S + 5, 100).
float workerSpeedCap(int speedLevel);
// Price of upgrade `type` (0 speed, 1 crew size, 2 capacity) at stored level L: min(100 L + 100, 2000);
// other types 0.
int upgradePrice(int type, int storedLevel);
// The stored key of upgrade `type`; none for other types.
const char* upgradeKey(int type);
// Stored pieces over all pieces; a level without pieces has nothing left to collect and reads as 1.
float share(int stored, int total);

}  // namespace haulden::rules
