#pragma once
// The chain rules of the ball-dividing puzzle, on plain numbers: a ball carries a power of two, or -1 for
// a division sign. A chain reads as an integer division from left to right.
#include <span>
#include <string>

namespace parvish {

constexpr int kSign = -1;

// The chain's value: 0 for an empty chain or one that begins with a sign; the first number, divided
// (rounding toward zero) by every later number; signs and other non-positive entries are skipped.
long long chainValue(std::span<const int> numbers);
// "÷" for a sign, else the number in decimal.
std::string symbolOf(int number);
// The formula line: the symbols joined, followed by "=" and the value when the chain holds two balls or
// more and ends with a number.
std::string formulaText(std::span<const int> numbers);
// Both numbers, or both signs.
bool sameKind(int a, int b);

}  // namespace parvish
