/*
 * Computes the game's numbers as pure functions without shared state, so each result depends on
 * the arguments alone. Odd input such as NaN, infinity or a negative count is turned into a usable
 * value before any cast to int or division.
 */
#include "games/runners/kelvorrun/KelvorRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kelvorrun::rules {

int bridgePoleCount(float length, float poleLength, int available) {
    // The negated test also catches NaN, which fails every comparison.
    if (available <= 0 || !(length > 0)) return 0;
    if (!(poleLength > 0) || !std::isfinite(poleLength)) return available;
    // Gap 7.5 with poles of 2 gives floor(4.75) = 4; an exact gap of 6 also gives 4, one more than
    // just fits.
    double whole = std::floor(static_cast<double>(length / poleLength + 1.0f));
    // Compared as a double, so a huge or infinite quotient never reaches the cast.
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

// A float nearest to some k / 10 with |k| < 10^5 prints as that decimal: no other decimal of as few digits
// lies within its rounding interval (narrower than a tenth there), and fixed notation is the shorter one.
std::string shortest(float v) {
    if (v > -1e4f && v < 1e4f && v != 0) {
        // 1.3 gives k = 13, and 13 / 10 reads back as 1.3; a value such as 0.25 fails the test and
        // goes to to_chars.
        const long k = std::lround(v * 10.0f);
        if (static_cast<float>(k) / 10.0f == v) {
            char buf[8];
            char* end = buf + sizeof buf;
            char* p = end;
            unsigned long n = static_cast<unsigned long>(k < 0 ? -k : k);
            if (n % 10 != 0) {
                *--p = static_cast<char>('0' + n % 10);
                *--p = '.';
            }
            n /= 10;
            // Runs at least once, so 0.5 keeps its leading zero.
            do {
                *--p = static_cast<char>('0' + n % 10);
                n /= 10;
            } while (n != 0);
            if (k < 0) *--p = '-';
            return std::string(p, end);
        }
    }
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

// max keeps the upper bound from falling below 0, which std::clamp requires.
int dropCount(int requested, int held) { return std::clamp(requested, 0, std::max(held, 0)); }

}  // namespace kelvorrun::rules
