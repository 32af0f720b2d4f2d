// Fonts: any bytes give a font that measures text and draws glyphs (or none) without reading out of bounds.
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/ui/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Font font("fuzz", fuzz::bytes(data, size));
    engine::CharacterInfo info;
    for (char32_t ch : {U'A', U'g', U'0', U' ', U'\u00e9', U'\u4e2d', U'\U0001F600'}) {
        font.getCharacterInfo(ch, info, 24);
        if (!std::isfinite(info.advance)) std::abort();
        font.glyph(ch, 32, engine::FontStyle::Normal);
    }
    (void)font.kerning('A', 'V', 20, engine::FontStyle::Normal);
    (void)font.lineHeight(20);
    return 0;
}
