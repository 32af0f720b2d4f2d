#include <gtest/gtest.h>

#include <set>

#include "games/stacking/numbrel/Board.h"
#include "platform/core/Random.h"

using namespace numbrel;

namespace {

using Numbers = std::vector<std::int64_t>;

TEST(NumbrelBoard, SaveCodec) {
    struct Case {
        std::string text;
        Numbers numbers;
        bool roundTrips;  // encode(numbers) gives the text back
    };
    const Case cases[] = {
        {"", {}, true},
        {"2,4,8,", {2, 4, 8}, true},
        {"64,", {64}, true},
        {"4611686018427387904,", {kMaxNumber}, true},
        {"2,,4,", {2, 4}, false},
        {"2,4", {2, 4}, false},
        {",,,", {}, false},
        // Pieces that are not positive powers of two within range are skipped.
        {"2,abc,4,", {2, 4}, false},
        {"0,1,3,6,-2,-4,8,", {8}, false},
        {" 2,2 ,+2,0x2,2.0,02,16,", {16}, false},
        {"9223372036854775808,18446744073709551616,99999999999999999999999,2,", {2}, false},
        {"9223372036854775807,4,", {4}, false},
        {std::string("2,\0,4,", 6), {2, 4}, false},
        {"\xff\xfe,32,", {32}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeBoard(c.text), c.numbers);
        if (c.roundTrips) {
            EXPECT_EQ(encodeBoard(c.numbers), c.text);
        }
    }
}

TEST(NumbrelBoard, DecodeCapsTheBlockCount) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "2,";
    EXPECT_EQ(decodeBoard(text).size(), static_cast<std::size_t>(kMaxBlocks));
    // Refused pieces do not count toward the cap.
    std::string mixed;
    for (int i = 0; i < 30; ++i) mixed += "x,4,";
    Numbers got = decodeBoard(mixed);
    EXPECT_EQ(got, Numbers(kMaxBlocks, 4));
}

TEST(NumbrelBoard, HalvingCountAndColourIndex) {
    struct Case {
        std::int64_t n;
        int count;
        int colour;
    };
    const Case cases[] = {
        {-8, 1, 1},   {0, 1, 1},    {1, 1, 1},     {2, 1, 1},     {3, 1, 1},
        {4, 2, 2},    {7, 2, 2},    {8, 3, 3},     {512, 9, 9},   {1024, 10, 10},
        {2048, 11, 0}, {4096, 12, 1}, {kMaxNumber, 62, 62 % 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(halvingCount(c.n), c.count);
        EXPECT_EQ(colorIndex(c.n), c.colour);
    }
}

TEST(NumbrelBoard, TargetAndDoublingStayInRange) {
    EXPECT_EQ(targetNumber(0), 128);
    EXPECT_EQ(targetNumber(1), 256);
    EXPECT_EQ(targetNumber(24), std::int64_t{1} << 31);  // past the 32-bit range
    EXPECT_EQ(targetNumber(55), kMaxNumber);
    EXPECT_EQ(targetNumber(2147483647), kMaxNumber);
    EXPECT_EQ(targetNumber(-5), 128);
    EXPECT_EQ(targetNumber(-2147483647 - 1), 128);

    EXPECT_EQ(doubled(2), 4);
    EXPECT_EQ(doubled(std::int64_t{1} << 40), std::int64_t{1} << 41);
    EXPECT_EQ(doubled(kMaxNumber / 2), kMaxNumber);
    EXPECT_EQ(doubled(kMaxNumber), kMaxNumber);
}

TEST(NumbrelBoard, SpawnRangeFollowsTheLargestNumber) {
    struct Case {
        std::int64_t maxNumber;
        std::set<std::int64_t> range;
    };
    const Case cases[] = {
        {2, {2}},
        {4, {2}},
        {32, {2, 4, 8, 16}},
        {64, {2, 4, 8, 16, 32}},
        {512, {2, 4, 8, 16, 32, 64, 128, 256}},
        {4096, {2, 4, 8, 16, 32, 64, 128, 256}},
        {kMaxNumber, {2, 4, 8, 16, 32, 64, 128, 256}},
    };
    engine::Random::initState(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxNumber);
        std::set<std::int64_t> seen;
        for (int i = 0; i < 2000; ++i) seen.insert(nextSpawnNumber(c.maxNumber));
        EXPECT_EQ(seen, c.range);
    }
}

TEST(NumbrelBoard, ComboGrading) {
    const std::pair<int, const char*> cases[] = {
        {0, ""}, {1, ""}, {2, "Good!"}, {3, "Great!"}, {4, "Amazing!"}, {9, "Amazing!"},
    };
    for (auto [count, text] : cases) EXPECT_EQ(comboText(count), text) << count;
}

}  // namespace
