/*
 * Answers the runner's number questions with pure functions over small tables, keeping no state. A
 * follower count is turned into a rank by rankOf first, and that rank then selects band, walk,
 * name or platform; clamping keeps an odd rank inside the tables.
 */
#include "games/runners/pondrel/PondrelRules.h"

#include <algorithm>
#include <array>

namespace pondrel::rules {

namespace {

constexpr std::array<int, 7> kGateValues{10, -20, 20, -40, 100, 50, -100};
constexpr std::array<int, kRankCount> kWalks{26, 27, 28, 32, 32};
constexpr std::array<const char*, kRankCount> kNames{"Nano", "Micro", "Mid-tier", "Macro", "Mega"};

int clampRank(int rank) { return std::clamp(rank, 0, kRankCount - 1); }

}  // namespace

int gateValue(int type) {
    // Types count from 1, the table from 0: type 5 reads index 4 and gives 100.
    if (type < 1 || type > static_cast<int>(kGateValues.size())) return 0;
    return kGateValues[static_cast<std::size_t>(type - 1)];
}

int rankOf(int followers) {
    if (followers <= 100) return 0;
    if (followers <= 200) return 1;
    if (followers <= 300) return 2;
    if (followers <= 400) return 3;
    return 4;
}

int rankBase(int rank) { return clampRank(rank) * 100; }
int walkState(int rank) { return kWalks[static_cast<std::size_t>(clampRank(rank))]; }
const char* rankName(int rank) { return kNames[static_cast<std::size_t>(clampRank(rank))]; }

float plateFill(int followers) {
    // 250 followers: rank 2, base 200, fill 0.5. 1500: rank 4, base 400, so 11 is cut to 1.
    const float f = static_cast<float>(followers - rankBase(rankOf(followers))) / 100.0f;
    return std::clamp(f, 0.0f, 1.0f);
}

std::string simpleFormat(long long n) {
    if (n < 1000) return std::to_string(n);
    if (n < 1000000) return std::to_string(n / 1000) + "K";
    if (n < 1000000000) return std::to_string(n / 1000000) + "M";
    return std::to_string(n / 1000000000) + "B";
}

int platformIndex(int rank) { return std::clamp(rank - 1, 0, 3); }

float commentWait(int followers) { return 50.0f / static_cast<float>(std::max(followers, 1)); }

}  // namespace pondrel::rules
