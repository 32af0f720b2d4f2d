#pragma once
// The balloon-flight duel's arithmetic and decisions, free of scene objects so the tests can table them.
#include <string>
#include <string_view>

namespace fistrel::rules {

// Motion modes of a racer.
enum Mode { AIR = 0, RUN = 1, FLY = 2, DEAD = 3, STAGE = 4 };

// The mode from the racer's probes: dead first, then the held input, then the ground under it.
int runnerMode(bool dead, bool held, bool onRoad, bool onStage, int balloonCount);

// A stair collider's object name read as a whole decimal integer (optional sign, no blanks, in int
// range); false for anything else, so a stray name never decides a multiplier.
bool parseStairNumber(std::string_view name, int& out);

// The multiplier of the stair collider named with n: (n + 1) x 0.2 + 1, worked in tenths.
float bonusRateFor(int n);

// The label of stair k (1-based): 1 + 0.2 x (k - 1) in shortest decimals followed by "X": "1X", "1.2X", ...
std::string stairLabel(int k);

// Shortest decimal text that reads back as the same float ("1.4", "2").
std::string shortest(float v);

}  // namespace fistrel::rules
