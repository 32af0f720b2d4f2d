#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "games/runners/kelvorrun/KelvorRules.h"
#include "games/runners/kelvorrun/KelvorRunMain.h"

using namespace engine;
using namespace kelvorrun;

namespace {

// ---- the arithmetic ----------------------------------------------------------------------------------

TEST(KelvorRules, BridgePoleCount) {
    struct Case {
        float length, poleLength;
        int available, expected;
    };
    const Case cases[] = {
        {1.1f, 0.2f, 20, 6},    // integer part of 6.5
        {0.95f, 0.2f, 20, 5},   // integer part of 5.75
        {1.1f, 0.2f, 3, 3},     // a short lance gives all it has
        {1.1f, 0.2f, 0, 0},
        {0.05f, 0.2f, 9, 1},    // a crack still takes one pole
        {0.9f, 0.25f, 10, 4},
        {1.0f, 0.0f, 7, 7},     // no pole length: every pole, no division by zero
        {1.0f, -0.2f, 7, 7},
        {1.0f, NAN, 7, 7},
        {-1.0f, 0.2f, 7, 0},    // no gap
        {0.0f, 0.2f, 7, 0},
        {1e30f, 1e-30f, 12, 12},  // far beyond int range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " / " << c.poleLength << " with " << c.available);
        EXPECT_EQ(rules::bridgePoleCount(c.length, c.poleLength, c.available), c.expected);
    }
}

// The reward is the integer part of reward x rate; a rate of 1.3 held in binary is a hair under 1.3, so a
// plain product pays 12 for 10 x 1.3. Every wall rate against every reward a run can reach pays exactly.
TEST(KelvorRules, CoinsAreExactForEveryWallRate) {
    for (int i = 0; i < KelvorRunMain::kWallCount; ++i) {
        float rate = rules::wallRate(i);
        for (int n = 0; n <= 400; ++n) ASSERT_EQ(rules::coinsFor(static_cast<float>(n), rate), n * (10 + i) / 10)
            << n << " x " << rate;
    }
    EXPECT_EQ(rules::coinsFor(10, 1.3f), 13);
    EXPECT_EQ(rules::coinsFor(6, 1.3f), 7);    // 7.8
    EXPECT_EQ(rules::coinsFor(9, 1.5f), 13);   // 13.5
    EXPECT_EQ(rules::coinsFor(3, 1.0f), 3);
    EXPECT_EQ(rules::coinsFor(4, NAN), 0);
    EXPECT_EQ(rules::coinsFor(-4, 1.5f), 0);
}

TEST(KelvorRules, WallTitlesInShortestDecimals) {
    EXPECT_EQ("x" + rules::shortest(rules::wallRate(0)), "x1");
    EXPECT_EQ("x" + rules::shortest(rules::wallRate(1)), "x1.1");
    EXPECT_EQ("x" + rules::shortest(rules::wallRate(3)), "x1.3");
    EXPECT_EQ("x" + rules::shortest(rules::wallRate(10)), "x2");
    EXPECT_EQ("x" + rules::shortest(rules::wallRate(99)), "x10.9");
    EXPECT_EQ(rules::shortest(7.5f), "7.5");
    EXPECT_EQ(rules::shortest(-1.0f), "-1");
}

// The tenths written digit by digit read exactly as the general shortest formatting: every tenth in range,
// the floats either side of each, and a sweep over the whole float range (both signs, zeros, infinities).
TEST(KelvorRules, ShortestMatchesTheGeneralFormattingEverywhere) {
    auto reference = [](float v) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    };
    for (long k = -100010; k <= 100010; ++k) {
        const float v = static_cast<float>(k) / 10.0f;
        for (float x : {v, std::nextafter(v, -INFINITY), std::nextafter(v, INFINITY)})
            ASSERT_EQ(rules::shortest(x), reference(x)) << k;
    }
    for (std::uint64_t bits = 0; bits <= 0xffffffffull; bits += 40009) {
        const float x = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        ASSERT_EQ(rules::shortest(x), reference(x)) << bits;
    }
    for (float x : {0.0f, -0.0f, INFINITY, -INFINITY, 1e4f, -1e4f, 9999.9f, 0.1f, -0.1f, 1e-45f})
        EXPECT_EQ(rules::shortest(x), reference(x)) << x;
}

TEST(KelvorRules, GuardsAgainstZeroScaleAndNegativeDrops) {
    EXPECT_FLOAT_EQ(rules::inverseScale(2), 0.5f);
    EXPECT_FLOAT_EQ(rules::inverseScale(0), 1);
    EXPECT_FLOAT_EQ(rules::inverseScale(-0.0f), 1);
    EXPECT_FLOAT_EQ(rules::inverseScale(INFINITY), 1);
    EXPECT_EQ(rules::dropCount(-3, 5), 0);
    EXPECT_EQ(rules::dropCount(2, 5), 2);
    EXPECT_EQ(rules::dropCount(9, 5), 5);
    EXPECT_EQ(rules::dropCount(2, 0), 0);
}

TEST(KelvorRules, SpeedBonusRisesOnePerSecondToTen) {
    float bonus = 0;
    for (int i = 0; i < 250; ++i) bonus = rules::speedBonus(bonus, 0.02f);  // 5 s
    EXPECT_NEAR(bonus, 5, 1e-3);
    for (int i = 0; i < 500; ++i) bonus = rules::speedBonus(bonus, 0.02f);
    EXPECT_FLOAT_EQ(bonus, 10);
}

}  // namespace
