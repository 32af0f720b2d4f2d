/*
 * Holds the duel's decisions and arithmetic as plain functions: a racer's mode from its probes,
 * and stair names and numbers turned into rates and labels. Rates and labels are both worked in
 * whole tenths, so a collider named 14 and stair 16 both come to 40 tenths, 4.
 */
#include "games/runners/fistrel/FistrelRules.h"

#include <charconv>
#include <cstdint>

namespace fistrel::rules {

int runnerMode(bool dead, bool held, bool onRoad, bool onStage, int balloonCount) {
    if (dead) return DEAD;
    if (held) return onRoad && balloonCount <= 0 ? RUN : FLY;
    if (onRoad) return RUN;
    return onStage ? STAGE : AIR;
}

bool parseStairNumber(std::string_view name, int& out) {
    if (name.empty()) return false;
    const char* first = name.data();
    const char* last = first + name.size();
    if (*first == '+') ++first;
    // from_chars takes a minus but no plus, hence the skip above; without this test "+-1" would
    // pass as -1.
    if (first == last || *first == '+' || (*first == '-' && first != name.data())) return false;
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return false;
    out = value;
    return true;
}

float bonusRateFor(int n) {
    // 10 + 2 (n + 1) tenths; 64-bit so the extremes of int do not overflow.
    std::int64_t tenths = 10 + 2 * (static_cast<std::int64_t>(n) + 1);
    return static_cast<float>(static_cast<double>(tenths) / 10.0);
}

std::string stairLabel(int k) {
    std::int64_t tenths = 10 + 2 * (static_cast<std::int64_t>(k) - 1);
    bool negative = tenths < 0;
    // Split by magnitude: -2 / 10 is 0 and would lose the sign.
    std::int64_t a = negative ? -tenths : tenths;
    std::string s = (negative ? "-" : "") + std::to_string(a / 10);
    if (a % 10 != 0) s += "." + std::to_string(a % 10);
    return s + "X";
}

std::string shortest(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace fistrel::rules
