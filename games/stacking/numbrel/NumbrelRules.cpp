/*
 * Holds the arithmetic and text rules as functions that keep no state of their own; only
 * nextSpawnNumber draws on something besides its arguments, the engine's random generator.
 * halvingCount feeds both the colour and the spawn range.
 */
#include "games/stacking/numbrel/NumbrelRules.h"

#include <algorithm>
#include <charconv>

#include "platform/core/Random.h"

namespace numbrel {

int halvingCount(std::int64_t n) {
    int count = 1;
    while (n > 3) {
        n /= 2;
        ++count;
    }
    return count;
}

int colorIndex(std::int64_t n) { return halvingCount(n) % kColorCount; }

std::int64_t targetNumber(int level) {
    // Widening level before the addition keeps even the largest int from overflowing; level 55
    // already reaches 2^62.
    std::int64_t exponent = std::clamp<std::int64_t>(std::int64_t{level} + 7, 7, kMaxExponent);
    return std::int64_t{1} << exponent;
}

std::int64_t doubled(std::int64_t n) {
    if (n <= 0) return n;
    return n >= kMaxNumber / 2 ? kMaxNumber : n * 2;
}

std::int64_t nextSpawnNumber(std::int64_t maxNumber) {
    // Capping at 512 gives k = 9 at most, so no spawn exceeds 2^8 = 256; 32 gives k = 5 and spawns
    // of 2 to 16.
    int k = halvingCount(std::min<std::int64_t>(maxNumber, 512));
    int r = engine::Random::range(1, k);
    return std::int64_t{1} << r;
}

std::string encodeBoard(const std::vector<std::int64_t>& numbers) {
    std::string out;
    for (std::int64_t n : numbers) {
        out += std::to_string(n);
        out += ',';
    }
    return out;
}

bool parseBlockNumber(std::string_view piece, std::int64_t& out) {
    if (piece.empty() || piece.size() > 19 || piece.front() == '0') return false;
    if (!std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    if (ec != std::errc() || end != piece.data() + piece.size()) return false;
    // A power of two has a single set bit, so v & (v - 1) is 0 for 8 but 4 for 6, which is
    // refused.
    if (v < 2 || v > static_cast<std::uint64_t>(kMaxNumber) || (v & (v - 1)) != 0) return false;
    out = static_cast<std::int64_t>(v);
    return true;
}

std::vector<std::int64_t> decodeBoard(std::string_view text, int maxBlocks) {
    std::vector<std::int64_t> out;
    std::size_t pos = 0;
    // After a trailing comma pos equals the text's size; the empty last piece is refused and the
    // loop ends.
    while (pos <= text.size() && static_cast<int>(out.size()) < maxBlocks) {
        std::size_t comma = text.find(',', pos);
        std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        std::int64_t n = 0;
        if (parseBlockNumber(text.substr(pos, end - pos), n)) out.push_back(n);
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    return out;
}

std::string comboText(int mergeCount) {
    if (mergeCount >= 4) return "Amazing!";
    if (mergeCount == 3) return "Great!";
    if (mergeCount == 2) return "Good!";
    return "";
}

}  // namespace numbrel
