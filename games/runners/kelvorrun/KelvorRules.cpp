#include "games/runners/kelvorrun/KelvorRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelvorrun::rules {

int bridgePoleCount(float length, float poleLength, int available) {
    if (available <= 0 || !(length > 0)) return 0;
    if (!(poleLength > 0) || !std::isfinite(poleLength)) return available;
    double whole = std::floor(static_cast<double>(length / poleLength + 1.0f));
    if (!(whole < available)) return available;
    return static_cast<int>(whole);
}

float wallRate(int i) { return static_cast<float>(10 + i) / 10.0f; }

int rateTenths(float rate) {
    if (!std::isfinite(rate) || rate < 0) return 0;
    double t = std::round(static_cast<double>(rate) * 10.0);
    return t > 1e8 ? 100000000 : static_cast<int>(t);
}

int coinsFor(float rewardCount, float rewardRate) {
    if (!std::isfinite(rewardCount) || rewardCount <= 0) return 0;
    double coins = std::floor(static_cast<double>(rewardCount) * rateTenths(rewardRate) / 10.0);
    return coins > 2e9 ? 2000000000 : static_cast<int>(coins);
}

std::string shortest(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

float sidewaysSpeed(float dragX) { return dragX * 0.02f * 2.0f; }

float speedBonus(float current, float elapsed) { return std::min(current + elapsed, 10.0f); }

float inverseScale(float z) {
    if (!std::isfinite(z) || std::fabs(z) < 1e-6f) return 1.0f;
    return 1.0f / z;
}

int dropCount(int requested, int held) { return std::clamp(requested, 0, std::max(held, 0)); }

}  // namespace kelvorrun::rules
