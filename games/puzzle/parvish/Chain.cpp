/*
 * Reads a row of ball numbers as a left-to-right division and renders it as text, using the same
 * value for both.
 */
#include "games/puzzle/parvish/Chain.h"

namespace parvish {

long long chainValue(std::span<const int> numbers) {
    long long value = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] <= 0) continue;
        // Only a number in first place seeds the value, so a chain led by a sign stays 0. For 64,
        // sign, 8, sign, 4 it goes 64, 8, 2.
        if (i == 0) value = numbers[i];
        else value /= numbers[i];
    }
    return value;
}

std::string symbolOf(int number) { return number == kSign ? "\xC3\xB7" : std::to_string(number); }

std::string formulaText(std::span<const int> numbers) {
    std::string text;
    for (int n : numbers) text += symbolOf(n);
    if (numbers.size() >= 2 && numbers.back() > 0) text += "=" + std::to_string(chainValue(numbers));
    return text;
}

// Zero is neither a number nor a sign here, so it matches nothing, not even another zero.
bool sameKind(int a, int b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

}  // namespace parvish
