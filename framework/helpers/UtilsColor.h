#pragma once
// Colours from and to hexadecimal text, the four-colour palette, HSV blends and material blend modes.
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace engine {
class Material;
}

struct UtilsColor {
    // Blend setups of the standard shader.
    enum class RenderingMode { Opaque = 0, Cutout = 1, Fade = 2, Transparent = 3 };

    // "rrggbb" or "rrggbbaa" (optionally after "0x" or "0X"), upper or lower case. Anything that is not
    // such a colour gives opaque black.
    static engine::Color HexToColor(std::string_view text);
    // Eight upper-case digits RRGGBBAA, each channel x 255 rounded to nearest (halves to even).
    static std::string ColorToHex(const engine::Color& c);
    // Palette "ec4243", "00B8FF", "ffde00", "ff00ea" rotated by s_offset_index; black for a negative position.
    static engine::Color colorByIndex(int idx);
    // Blend in hue, saturation and value (hue not wrapped); alpha blended linearly; t clamped to [0, 1].
    static engine::Color lerpColorHSV(const engine::Color& a, const engine::Color& b, float t);
    // The purple gradient "6c00ff" to "1c01a6".
    static engine::Color getGradulColor(float t);
    // Sets the blend factors, depth write, alpha keywords and render queue of a material for `mode`.
    static void SetMaterialRenderingMode(engine::Material* material, RenderingMode mode);

    static inline int s_offset_index = 0;
};
