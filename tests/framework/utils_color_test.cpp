/*
 * Checks the colour helpers in both directions: hex text to Color and back, a palette lookup
 * shifted by a shared offset, and blending through HSV. Text that cannot be parsed is expected to
 * come back as opaque black rather than as an error. Most comparisons allow a small tolerance; the
 * gradient test compares raw bytes instead. The palette test writes a static offset and sets it
 * back to 0 when it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/helpers/Utils.h"

using engine::Color;

namespace {

// The tolerance absorbs float rounding only: one 8-bit step is 1/255, about 0.0039, so a channel
// that is off by a single level still fails.
void expectColor(const Color& got, const Color& want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 1e-6f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-6f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-6f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-6f) << what;
}

}  // namespace

TEST(UtilsColor, HexToColorTable) {
    const Color black{0, 0, 0, 1};
    struct Case {
        const char* text;
        Color want;
    } cases[] = {
        {"ff0000", {1, 0, 0, 1}},
        {"00B8FF", {0, 184 / 255.0f, 1, 1}},
        {"0XFF000080", {1, 0, 0, 128 / 255.0f}},
        {"0x00ff00", {0, 1, 0, 1}},
        {"ec424380", {236 / 255.0f, 66 / 255.0f, 67 / 255.0f, 128 / 255.0f}},
        {"ff00001", {1, 0, 0, 1}},   // seven characters: no alpha pair, opaque
        {"ff00", black},             // too short
        {"", black},
        {"0xABCD", black},           // six characters, but only four digits after the prefix
        {"0x", black},
        {"gg0000", black},           // not hexadecimal
        {"ff00zz", black},
        {"ff0000zz", black},         // a bad alpha pair
        {"-10000", black},
    };
    for (const auto& c : cases) expectColor(Utils::HexToColor(c.text), c.want, c.text);
}

TEST(UtilsColor, ColorToHexRoundsHalvesToEven) {
    EXPECT_EQ(Utils::ColorToHex({1, 0, 0, 1}), "FF0000FF");
    EXPECT_EQ(Utils::ColorToHex(Utils::HexToColor("00b8ff80")), "00B8FF80");
    // 0.5 * 255 = 127.5 -> 128 (even); 2.5 / 255 * 255 = 2.5 -> 2 (even); 3.5 -> 4.
    EXPECT_EQ(Utils::ColorToHex({0.5f, 2.5f / 255.0f, 3.5f / 255.0f, 0}), "80020400");
    // Channels outside 0 to 1 are clamped before conversion: 2 becomes FF and -1 becomes 00.
    EXPECT_EQ(Utils::ColorToHex({2, -1, 0, 1}), "FF0000FF");
}

// Index and offset are added before the lookup. The sum 3 + 1 = 4 lands on the same colour as 0,
// and -1 is usable once an offset of 3 lifts it to 2. A sum below zero gives opaque black, written
// as nullptr in the table.
TEST(UtilsColor, ColorByIndexRotatesThePalette) {
    struct Case {
        int idx, offset;
        const char* want;
    } cases[] = {
        {0, 0, "ec4243"}, {5, 0, "00B8FF"}, {-1, 0, nullptr}, {-1, 3, "ffde00"}, {3, 1, "ec4243"}, {-5, 0, nullptr},
    };
    for (const auto& c : cases) {
        Utils::s_offset_index = c.offset;
        Color want = c.want ? Utils::HexToColor(c.want) : Color{0, 0, 0, 1};
        expectColor(Utils::colorByIndex(c.idx), want, std::to_string(c.idx) + "/" + std::to_string(c.offset));
    }
    // The offset is static, so a value left here would shift later palette lookups in the same
    // process.
    Utils::s_offset_index = 0;
}

TEST(UtilsColor, HsvBlendDoesNotWrapTheHue) {
    // Hue 0.9 to hue 0.1 passes through hue 0.5 (cyan), not through red.
    Color a = engine::math::hsvToRgb(0.9f, 1, 1), b = engine::math::hsvToRgb(0.1f, 1, 1);
    a.a = 0.2f;
    b.a = 1.0f;
    Color mid = Utils::lerpColorHSV(a, b, 0.5f);
    // Alpha is blended linearly beside the hue: (0.2 + 1.0) / 2 = 0.6.
    expectColor(mid, {0, 1, 1, 0.6f}, "middle");
    expectColor(Utils::lerpColorHSV(a, b, -3), a, "clamped low");
    expectColor(Utils::lerpColorHSV(a, b, 7), b, "clamped high");
    expectColor(Utils::getGradulColor(0), Utils::HexToColor("6c00ff"), "gradient start");
    expectColor(Utils::getGradulColor(1), Utils::HexToColor("1c01a6"), "gradient end");
}

// The gradient keeps its ends converted; every shade is bit for bit the blend of the two hex colours.
TEST(UtilsColor, GradientIsExactlyTheBlendOfItsEnds) {
    const Color a = Utils::HexToColor("6c00ff"), b = Utils::HexToColor("1c01a6");
    // t runs from 0.3 to 2.7, so the samples above 1 also compare the clamped end.
    for (int i = -20; i <= 220; ++i) {
        const float t = static_cast<float>(i) / 100.0f + 0.5f;
        const Color got = Utils::getGradulColor(t), want = Utils::lerpColorHSV(a, b, t);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t;
    }
}
