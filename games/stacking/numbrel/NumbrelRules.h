#pragma once
// The number rules of the merge box: the saved-board text, the halving count behind the block colours
// and the spawn range, the level target, saturating doubling and the combo words.
// Numbers are 64-bit; targets and doubled numbers stop at kMaxNumber (2^62) instead of overflowing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace numbrel {

// Blocks the box may hold; the saved board is cut to this many when read.
constexpr int kMaxBlocks = 22;
constexpr int kMaxExponent = 62;
constexpr std::int64_t kMaxNumber = std::int64_t{1} << kMaxExponent;
constexpr int kColorCount = 11;

// 1, plus 1 for every integer halving until the value is 3 or less: 2 and 3 give 1, 2^k gives k.
int halvingCount(std::int64_t n);
// Index of the colour material of a block: halvingCount mod 11.
int colorIndex(std::int64_t n);
// 2^(level + 7), the exponent held within [7, 62].
std::int64_t targetNumber(int level);
// Twice n, saturating at kMaxNumber.
std::int64_t doubled(std::int64_t n);
// The next block to drop: 2^r with r in [1, k), k the halving count of min(maxNumber, 512); 2 when k is 1.
std::int64_t nextSpawnNumber(std::int64_t maxNumber);

// Every number in decimal followed by one ",": {2, 4, 8} is "2,4,8,"; an empty board is "".
std::string encodeBoard(const std::vector<std::int64_t>& numbers);
// A saved piece: canonical decimal digits of a power of two from 2 to kMaxNumber; false otherwise.
bool parseBlockNumber(std::string_view piece, std::int64_t& out);
// The blocks of a saved board, in order: empty pieces and pieces parseBlockNumber refuses are skipped,
// and reading stops after `maxBlocks` accepted ones. Never throws.
std::vector<std::int64_t> decodeBoard(std::string_view text, int maxBlocks = kMaxBlocks);

// The seal text for a finished combo: "Amazing!" from 4 merges, "Great!" for 3, "Good!" for 2, else "".
std::string comboText(int mergeCount);

}  // namespace numbrel
