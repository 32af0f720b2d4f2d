#pragma once
// A TrueType font family (regular, bold, italic, bold italic faces): character metrics at any size, and a
// glyph atlas of textures the UI draws text from. "default" is DejaVu Sans; "bold" is DejaVu Sans Bold
// as its regular face; another name is a font resource ("fonts/x" is assets/fonts/x.ttf, used for every
// style). Without a readable face the metrics are estimates and no glyphs are drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace engine {

class Texture;

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

// Metrics of one character at a size, in units of that size (pixels when drawn unscaled).
struct CharacterInfo {
    char32_t index = 0;
    int size = 0;
    FontStyle style = FontStyle::Normal;
    float advance = 0;  // pen movement to the next character
    float minX = 0, maxX = 0, minY = 0, maxY = 0;  // glyph box relative to the pen on the baseline, y up
};

// A font family with metrics and a glyph atlas.
class Font : public Object {
public:
    // The glyph of a character in the atlas: its page, uv rectangle, and box in pixels relative to the
    // pen on the baseline (y up). An empty box draws nothing (spaces).
    struct Glyph {
        std::shared_ptr<Texture> page;
        math::Rect uv;
        math::Rect box;
    };

    explicit Font(std::string name);
    // A font of one face read from `face` (a TrueType or OpenType file's bytes), used for every style.
    Font(std::string name, std::vector<unsigned char> face);
    ~Font() override;

    // The font by name, loaded once; never null (a font without faces still measures text).
    static std::shared_ptr<Font> load(const std::string& name);
    static std::shared_ptr<Font> defaultFont() { return load("default"); }
    const std::string& name() const { return name_; }
    // At least one face could be read.
    bool hasFaces() const;
    bool hasCharacter(char32_t ch, FontStyle style = FontStyle::Normal) const;

    // Metrics of `ch` at `size` (a size of 0 or less counts as 1); false when the font has no such glyph
    // (the info then holds the fallback glyph's metrics).
    bool getCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style = FontStyle::Normal) const;
    float advance(char32_t ch, float size, FontStyle style) const;
    float kerning(char32_t left, char32_t right, float size, FontStyle style) const;
    float ascent(float size) const;
    float descent(float size) const;  // negative: below the baseline
    float lineHeight(float size) const;
    // Rasterises the characters of UTF-8 `text` into the atlas at `pixelSize`.
    void requestCharactersInTexture(std::string_view text, int pixelSize, FontStyle style = FontStyle::Normal);
    // The glyph of `ch` rasterised at `pixelSize` pixels per em (clamped to 1..256).
    const Glyph& glyph(char32_t ch, int pixelSize, FontStyle style);
    // Atlas pages made so far (they are replaced, not reused, when the atlas is full).
    int pageCount() const;

private:
    struct Impl;
    std::string name_;
    std::unique_ptr<Impl> impl_;
};

// Decodes the next UTF-8 code point of `s` at `i` (advancing it); invalid bytes give U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace engine
