/*
 * Converts colours between hexadecimal text, floats and HSV, and sets up materials for a blend
 * mode. The palette and the gradient keep their colours as text and go through HexToColor, and
 * both HSV blends share lerpHsva, so a change to either function reaches them too.
 */
#include "framework/helpers/UtilsColor.h"

#include <cmath>
#include <cstdio>

#include "platform/render/Material.h"

using engine::Color;

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Byte at text[i], text[i + 1]; -1 when they are not two hexadecimal digits.
int hexByte(std::string_view text, std::size_t i) {
    if (i + 1 >= text.size()) return -1;
    int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

int toByte(float channel) {
    float v = std::nearbyint(channel * 255.0f);  // default rounding: halves to even
    // Written as a negated test so that NaN also gives 0. Clamping comes before the cast, which is
    // undefined for floats outside the int range.
    if (!(v >= 0)) return 0;
    return v > 255 ? 255 : static_cast<int>(v);
}

}  // namespace

Color UtilsColor::HexToColor(std::string_view text) {
    const Color black = Color::black();
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.size() < 6) return black;
    int r = hexByte(text, 0), g = hexByte(text, 2), b = hexByte(text, 4);
    int a = text.size() > 7 ? hexByte(text, 6) : 255;
    // One bad digit, alpha included, turns the whole result black. "0x00B8FF" loses its prefix and
    // gives 0, 184, 255 with alpha 255.
    if (r < 0 || g < 0 || b < 0 || a < 0) return black;
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

std::string UtilsColor::ColorToHex(const Color& c) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X", toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    return buf;
}

Color UtilsColor::colorByIndex(int idx) {
    static const char* palette[] = {"ec4243", "00B8FF", "ffde00", "ff00ea"};
    // Widened so the sum cannot overflow int. Index 5 with offset 2 gives 7 % 4 = 3, the last
    // entry; index -1 with offset 0 stays -1.
    long long k = (static_cast<long long>(idx) + s_offset_index) % 4;
    if (k < 0) return Color::black();
    return HexToColor(palette[k]);
}

namespace {

// A colour in hue, saturation and value, with its alpha.
struct Hsva {
    float h, s, v, a;
};

Hsva toHsva(const Color& c) {
    Hsva out;
    engine::math::rgbToHsv(c, out.h, out.s, out.v);
    out.a = c.a;
    return out;
}

Color lerpHsva(const Hsva& a, const Hsva& b, float t) {
    t = engine::math::clamp01(t);
    // Hue moves in a straight line between the two values, so ends on either side of the wrap
    // point blend through the hues in between.
    Color c = engine::math::hsvToRgb(a.h + (b.h - a.h) * t, a.s + (b.s - a.s) * t, a.v + (b.v - a.v) * t);
    c.a = a.a + (b.a - a.a) * t;
    return c;
}

}  // namespace

Color UtilsColor::lerpColorHSV(const Color& a, const Color& b, float t) { return lerpHsva(toHsva(a), toHsva(b), t); }

// The ends are converted once.
Color UtilsColor::getGradulColor(float t) {
    static const Hsva from = toHsva(HexToColor("6c00ff")), to = toHsva(HexToColor("1c01a6"));
    return lerpHsva(from, to, t);
}

void UtilsColor::SetMaterialRenderingMode(engine::Material* material, RenderingMode mode) {
    if (!material) return;
    struct Setup {
        int src, dst, zWrite;
        bool alphaTest, alphaBlend, alphaPremultiply;
        int queue;
    };
    // Indexed by the enum's value, so the rows must keep the order Opaque, Cutout, Fade,
    // Transparent.
    static const Setup setups[] = {
        {1, 0, 1, false, false, false, -1},
        {1, 0, 1, true, false, false, 2450},
        {5, 10, 0, false, true, false, 3000},
        {1, 10, 0, false, false, true, 3000},
    };
    const Setup& s = setups[static_cast<int>(mode)];
    material->setInt("_SrcBlend", s.src);
    material->setInt("_DstBlend", s.dst);
    material->setInt("_ZWrite", s.zWrite);
    auto keyword = [material](const char* k, bool on) {
        if (on) material->enableKeyword(k);
        else material->disableKeyword(k);
    };
    // All three keywords are set either way, so one enabled by an earlier mode does not linger.
    keyword("_ALPHATEST_ON", s.alphaTest);
    keyword("_ALPHABLEND_ON", s.alphaBlend);
    keyword("_ALPHAPREMULTIPLY_ON", s.alphaPremultiply);
    material->setRenderQueue(s.queue);
}
