/*
 * Turns levels, leads and drawn points into the numbers the race runs on. The functions keep no
 * state, and an input is wrapped or clamped before it is used as an index or scaled, so extreme
 * stored levels still give values in range. Price, drive force and speed share clampLevel and
 * therefore agree on what a stored level means.
 */
#include "games/growth/stompery/StomperyRules.h"

#include <algorithm>
#include <cmath>

#include "framework/helpers/Utils.h"

namespace stompery::rules {

int clampLevel(int stored) { return std::clamp(stored, 0, kMaxUpgradeLevel); }

const LevelData& levelData(int level) {
    static const std::vector<LevelData> table = {
        {2, {"start", "road_plain", "road_curvy", "road_plain", "end"}},
        {2, {"start", "road_curvy_1", "road_door", "road_curvy", "road_stair_1", "end"}},
        {2, {"start", "road_slope", "road_box", "road_stair", "end"}},
        {2, {"start", "road_curvy_2", "road_low", "road_circles", "end"}},
        {2, {"start", "road_curvy", "road_door", "road_plain", "road_stair_1", "end"}},
        {2, {"start", "road_box", "road_door", "road_circles_1", "road_stair_1", "end"}},
        {2, {"start", "road_curvy", "road_box_1", "road_door", "road_stair", "end"}},
        {2, {"start", "road_curvy_1", "road_low", "road_stair_1", "road_door", "end"}},
        {2, {"start", "road_curvy_2", "road_door_1", "road_stair_1", "road_low", "end"}},
        {2, {"start", "road_curvy_1", "road_door", "road_box_collide", "end"}},
    };
    // The remainder keeps the sign of the level in C++: -1 gives -1, and adding 10 makes it row 9.
    int row = level % kRoadRows;
    if (row < 0) row += kRoadRows;
    return table[static_cast<std::size_t>(row)];
}

int upgradePrice(int type, int storedLevel) {
    if (type != 0 && type != 1) return 0;
    // Clamping comes before the multiplication, so a huge stored level cannot overflow. The cap is
    // reached at level 40: 40 * 10 + 100 = 500.
    return std::min(clampLevel(storedLevel) * 10 + 100, 500);
}

float playerDriveForce(int torqueLevel) { return Utils::getValueByLevel(200, 400, clampLevel(torqueLevel)); }

float playerSpeed(int speedLevel) { return Utils::getValueByLevel(6, 10, clampLevel(speedLevel)); }

// Levels up to 20 stay at 5, level 35 gives 6.5, and from level 60 on it is 9.
float opponentSpeed(int level) { return std::clamp(static_cast<float>(level) / 10.0f + 3.0f, 5.0f, 9.0f); }

int winRate(float lead) {
    if (std::isnan(lead)) return 1;
    // Clamped while still a float, because converting an infinite or very large lead to int would
    // be undefined. A lead of 7.5 gives 2.5 and is cut to 2.
    return static_cast<int>(std::clamp(lead / 3.0f, 1.0f, 4.0f));
}

std::string sealText(int rate) {
    switch (rate) {
        case 4: return "Amazing!";
        case 3: return "Excellent";
        case 2: return "Good";
        default: return "";
    }
}

std::string coinsText(int rate, int count) {
    return "Coins X" + std::to_string(rate) + " = " + std::to_string(count) + " ";
}

engine::Vector3 drawnToPath(const engine::Vector3& p) { return engine::Vector3(p.z, p.y, p.x) / 100.0f; }

}  // namespace stompery::rules
