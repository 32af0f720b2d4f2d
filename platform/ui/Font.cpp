/*
 * Turns UTF-8 text into code points and back, measures characters through FreeType, and rasterises
 * glyphs into white texture pages. A font opens up to four faces, one per style, and maps each
 * style to a face or to the regular one. Measuring works in unscaled font units, cached per face
 * and character, and multiplies by size, so it needs no atlas. Drawing goes through the glyph
 * cache, which renders a missing glyph, packs it into a page and remembers its place. Without a
 * usable face, measuring falls back to fixed fractions of the size.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/render/Texture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace engine {

namespace {

// The trailing slash matters, because file names are appended to it directly.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr int kPageSize = 512;
constexpr int kMaxPages = 8;
// Larger requests are clamped to this, so sizes 256 and 300 share one cached glyph whose box is in
// 256-pixel terms.
constexpr int kMaxPixelSize = 256;

// Gives an empty vector when the file can't be opened, which the constructor treats as a style
// without a face.
std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Decodes the code point at s[i] and moves i past it. The caller must keep i below s.size(). At
// least one byte is consumed even on bad input, so loops over the text always end.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    if (len == 1) {
        ++i;
        return c;
    }
    // The mask keeps the payload bits of the lead byte. For E2 82 AC, len is 3 and the mask 0x0F
    // leaves 2; the two continuation bytes then give 0x82 and 0x20AC.
    char32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = byte(i + static_cast<std::size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh
            // and a valid character after a cut-off one survives.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    // Smallest value that needs each length. C0 80 decodes to 0, below 0x80 for two bytes, so this
    // overlong form yields U+FFFD, here with the whole sequence consumed.
    static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// The inverse of nextCodePoint: 0x20AC becomes E2 82 AC. Surrogates and values above 0x10FFFF are
// written as U+FFFD, so the output stays valid UTF-8.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Holds the FreeType state, the metric and glyph caches, and the atlas with its shelf packer:
// glyphs fill a row from left to right, and a new row starts above the tallest glyph of the last.
struct Font::Impl {
    // One face, read with FreeType from bytes kept alive beside it; metrics are in font units.
    struct Face {
        std::vector<unsigned char> data;
        FT_Face face = nullptr;
        bool ok = false;
        float unitsPerEm = 1;
        int ascent = 0, descent = 0, lineGap = 0;
        int sizeSet = 0;  // the pixel size the face is set to for rasterising
    };
    FT_Library library = nullptr;
    Face faces[4];
    int faceIndex[4] = {-1, -1, -1, -1};  // style -> face that serves it
    std::unordered_map<std::uint64_t, Glyph> glyphs;
    std::vector<std::shared_ptr<Texture>> pages;
    int penX = 0, shelfY = 0, shelfHeight = 0;
    int pagesMade = 0;
    Glyph empty;

    ~Impl() {
        // Faces must go before the library that made them, and both before the byte vectors, which
        // are destroyed only after this body ends.
        for (Face& f : faces)
            if (f.face) FT_Done_Face(f.face);
        if (library) FT_Done_FreeType(library);
    }

    // Opens `f.data` as a scalable face; false (and the bytes dropped) when FreeType refuses it.
    bool open(Face& f) {
        if (!library && FT_Init_FreeType(&library) != 0) library = nullptr;
        if (!library || f.data.empty() || f.data.size() > static_cast<std::size_t>(64 * 1024 * 1024)) return false;
        // FreeType reads from this memory without copying it, so f.data must not change or be
        // freed while the face is open.
        if (FT_New_Memory_Face(library, f.data.data(), static_cast<FT_Long>(f.data.size()), 0, &f.face) != 0) {
            f.face = nullptr;
            return false;
        }
        if (!FT_IS_SCALABLE(f.face) || f.face->units_per_EM == 0) {
            FT_Done_Face(f.face);
            f.face = nullptr;
            return false;
        }
        f.unitsPerEm = static_cast<float>(f.face->units_per_EM);
        f.ascent = f.face->ascender;
        f.descent = f.face->descender;
        // The face's height is its baseline distance; what exceeds ascent minus descent is the
        // gap. The descender is normally negative, and the gap is held at zero when height is
        // smaller.
        f.lineGap = std::max(0, f.face->height - (f.face->ascender - f.face->descender));
        return true;
    }

    // Returns 0, the missing-glyph index, for characters the face lacks and for values beyond
    // Unicode.
    static unsigned glyphIndex(const Face& f, char32_t ch) {
        return ch > 0x10FFFF ? 0 : FT_Get_Char_Index(f.face, static_cast<FT_ULong>(ch));
    }

    // A character's glyph and its metrics in font units, looked up once per face.
    struct Metrics {
        unsigned glyph = 0;
        long advance = 0, bearingX = 0, width = 0, bearingY = 0, height = 0;
    };
    // Mutable so that the const measuring methods can fill it.
    mutable std::unordered_map<std::uint64_t, Metrics> metrics;

    // `f` must be an element of `faces`, since its array index forms the upper half of the key. A
    // glyph that fails to load is stored with zero metrics and isn't tried again. The load
    // overwrites the face's glyph slot, so bitmap data there must be used before this is called.
    const Metrics& metricsOf(const Face& f, char32_t ch) const {
        auto key = (static_cast<std::uint64_t>(&f - faces) << 32) | static_cast<std::uint64_t>(ch);
        auto it = metrics.find(key);
        if (it != metrics.end()) return it->second;
        Metrics m;
        m.glyph = glyphIndex(f, ch);
        if (FT_Load_Glyph(f.face, m.glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
            const FT_Glyph_Metrics& g = f.face->glyph->metrics;
            m.advance = g.horiAdvance;
            m.bearingX = g.horiBearingX;
            m.width = g.width;
            m.bearingY = g.horiBearingY;
            m.height = g.height;
        }
        return metrics.emplace(key, m).first->second;
    }

    // Styles without a face of their own use the regular one.
    void assignStyles(const std::string& name) {
        for (int i = 0; i < 4; ++i) {
            if (faces[i].ok) faceIndex[i] = i;
            else if (faces[0].ok) faceIndex[i] = 0;
        }
        if (!faces[0].ok) Log::warning("font \"" + name + "\" could not be read; text is measured but not drawn");
    }

    // Null only when neither the style nor the regular style has a face; callers then use their
    // fallback values.
    const Face* face(FontStyle style) const {
        int i = faceIndex[static_cast<int>(style)];
        return i >= 0 ? &faces[i] : nullptr;
    }
    // Font units to `size` units.
    static float scale(const Face& f, float size) { return size / f.unitsPerEm; }

    void newPage() {
        if (static_cast<int>(pages.size()) >= kMaxPages) {
            // A full atlas starts over with new pages; quads already built keep their old textures.
            pages.clear();
            // Cached glyphs point into the dropped pages, so they go too. This ends the life of
            // references that glyph() returned earlier.
            glyphs.clear();
        }
        // White with zero alpha: glyphs later write only coverage into alpha, leaving the colour
        // to the user of the page.
        pages.push_back(std::make_shared<Texture>(kPageSize, kPageSize, Color(1, 1, 1, 0)));
        ++pagesMade;
        penX = 1;
        shelfY = 1;
        shelfHeight = 0;
    }

    // Finds room for a w x h bitmap; returns the page and its lower-left pixel.
    Texture* allocate(int w, int h, int& x, int& y) {
        if (pages.empty()) newPage();
        if (penX + w + 1 > kPageSize) {
            penX = 1;
            shelfY += shelfHeight + 1;
            shelfHeight = 0;
        }
        if (shelfY + h + 1 > kPageSize) newPage();
        x = penX;
        y = shelfY;
        penX += w + 1;
        shelfHeight = std::max(shelfHeight, h);
        return pages.back().get();
    }
};

Font::Font(std::string name) : name_(std::move(name)), impl_(std::make_unique<Impl>()) {
    std::string files[4];
    bool system = true;
    if (name_ == "default") {
        files[0] = "DejaVuSans.ttf";
        files[1] = "DejaVuSans-Bold.ttf";
        files[2] = "DejaVuSans-Oblique.ttf";
        files[3] = "DejaVuSans-BoldOblique.ttf";
    } else if (name_ == "bold") {
        files[0] = files[1] = "DejaVuSans-Bold.ttf";
        files[2] = files[3] = "DejaVuSans-BoldOblique.ttf";
    } else {
        system = false;
    }
    for (int i = 0; i < 4; ++i) {
        Impl::Face& f = impl_->faces[i];
        if (system) {
            f.data = readFile(kFontDir + files[i]);
        } else if (i == 0) {
            // A named font has a single file, so only face 0 is filled and the other styles fall
            // back to it.
            if (auto bytes = Resources::readBytes(name_, ".ttf")) f.data = std::move(*bytes);
        }
        if (f.data.empty()) continue;
        f.ok = impl_->open(f);
        if (!f.ok) f.data.clear();
    }
    impl_->assignStyles(name_);
}

Font::Font(std::string name, std::vector<unsigned char> face) : name_(std::move(name)), impl_(std::make_unique<Impl>()) {
    Impl::Face& f = impl_->faces[0];
    f.data = std::move(face);
    f.ok = impl_->open(f);
    if (!f.ok) f.data.clear();
    impl_->assignStyles(name_);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::load(const std::string& name) {
    // An empty name and "default" share one cache entry.
    std::string key = name.empty() ? "default" : name;
    return Resources::cached<Font>("font:" + key, [&] { return std::make_shared<Font>(key); });
}

bool Font::hasFaces() const { return impl_->faces[0].ok; }

// Counts pages made over the font's life, including dropped ones: after the ninth is made this
// gives 9, while the atlas holds one.
int Font::pageCount() const { return impl_->pagesMade; }

bool Font::hasCharacter(char32_t ch, FontStyle style) const {
    const Impl::Face* f = impl_->face(style);
    return f && Impl::glyphIndex(*f, ch) != 0;
}

float Font::ascent(float size) const {
    const Impl::Face* f = impl_->face(FontStyle::Normal);
    return f ? f->ascent * Impl::scale(*f, size) : size * 0.8f;
}

// Negative for parts below the baseline. Without a face, size 20 gives ascent 16, descent -4 and
// line height 23.
float Font::descent(float size) const {
    const Impl::Face* f = impl_->face(FontStyle::Normal);
    return f ? f->descent * Impl::scale(*f, size) : -size * 0.2f;
}

float Font::lineHeight(float size) const {
    const Impl::Face* f = impl_->face(FontStyle::Normal);
    return f ? (f->ascent - f->descent + f->lineGap) * Impl::scale(*f, size) : size * 1.15f;
}

float Font::advance(char32_t ch, float size, FontStyle style) const {
    const Impl::Face* f = impl_->face(style);
    if (!f) return ch == '\n' ? 0 : size * 0.55f;
    return static_cast<float>(impl_->metricsOf(*f, ch).advance) * Impl::scale(*f, size);
}

float Font::kerning(char32_t left, char32_t right, float size, FontStyle style) const {
    const Impl::Face* f = impl_->face(style);
    if (!f) return 0;
    if (!FT_HAS_KERNING(f->face)) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(f->face, Impl::glyphIndex(*f, left), Impl::glyphIndex(*f, right), FT_KERNING_UNSCALED, &k) != 0)
        return 0;
    return static_cast<float>(k.x) * Impl::scale(*f, size);
}

// Fills `info` in `size` units relative to the baseline. False means no real glyph: without a face
// the box is a guess, at size 10 about 5.5 wide and 8 high; with one, the metrics are those of the
// missing glyph.
bool Font::getCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style) const {
    if (size <= 0) size = 1;
    info = CharacterInfo{};
    info.index = ch;
    info.size = size;
    info.style = style;
    const Impl::Face* f = impl_->face(style);
    float s = static_cast<float>(size);
    if (!f) {
        info.advance = advance(ch, s, style);
        info.maxX = info.advance;
        info.maxY = ascent(s);
        return false;
    }
    const Impl::Metrics& m = impl_->metricsOf(*f, ch);
    float k = Impl::scale(*f, s);
    info.advance = static_cast<float>(m.advance) * k;
    // Blank characters such as the space keep a zero box but still have their advance.
    if (m.width > 0 && m.height > 0) {
        info.minX = static_cast<float>(m.bearingX) * k;
        info.maxX = static_cast<float>(m.bearingX + m.width) * k;
        info.maxY = static_cast<float>(m.bearingY) * k;
        info.minY = static_cast<float>(m.bearingY - m.height) * k;
    }
    return m.glyph != 0;
}

// Fills the cache ahead of drawing by calling glyph() and ignoring its result.
void Font::requestCharactersInTexture(std::string_view text, int pixelSize, FontStyle style) {
    for (std::size_t i = 0; i < text.size();) glyph(nextCodePoint(text, i), pixelSize, style);
}

// The returned reference holds until the atlas starts over, which a later call for an uncached
// glyph can cause.
const Font::Glyph& Font::glyph(char32_t ch, int pixelSize, FontStyle style) {
    Impl& m = *impl_;
    const Impl::Face* f = m.face(style);
    if (!f) return m.empty;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    int faceId = m.faceIndex[static_cast<int>(style)];
    // Built from the face rather than the style, so styles sharing a face share glyphs. Face 1,
    // size 16 and 'A' give 0x10010000041.
    std::uint64_t key = (static_cast<std::uint64_t>(faceId) << 40) | (static_cast<std::uint64_t>(pixelSize) << 24) |
                        static_cast<std::uint64_t>(ch & 0xFFFFFF);
    auto it = m.glyphs.find(key);
    if (it != m.glyphs.end()) return it->second;

    Impl::Face& face = m.faces[faceId];
    Glyph out;
    bool rendered = false;
    // Width 0 means the same as the height. The size is set only when it differs from the face's
    // last one.
    if (face.sizeSet == pixelSize || FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(pixelSize)) == 0) {
        face.sizeSet = pixelSize;
        rendered = FT_Load_Glyph(face.face, Impl::glyphIndex(face, ch), FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0 &&
                   face.face->glyph->format == FT_GLYPH_FORMAT_BITMAP &&
                   face.face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    }
    const FT_Bitmap& bm = face.face->glyph->bitmap;
    int w = rendered ? static_cast<int>(bm.width) : 0, h = rendered ? static_cast<int>(bm.rows) : 0;
    // At most 509 pixels a side, so the bitmap and its margins fit an empty page.
    if (w > 0 && h > 0 && w < kPageSize - 2 && h < kPageSize - 2 && bm.buffer) {
        int x0 = face.face->glyph->bitmap_left, top = face.face->glyph->bitmap_top;
        int px = 0, py = 0;
        Texture* page = m.allocate(w, h, px, py);
        auto& data = page->mutableData();
        for (int row = 0; row < h; ++row) {
            int dy = py + (h - 1 - row);  // bitmap rows run top down, texture rows bottom up
            const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch
                                                     : bm.buffer + static_cast<std::ptrdiff_t>(h - 1 - row) * -bm.pitch;
            for (int col = 0; col < w; ++col) {
                // Four bytes per pixel; offset 3 is alpha.
                std::size_t idx = (static_cast<std::size_t>(dy) * kPageSize + static_cast<std::size_t>(px + col)) * 4 + 3;
                data[idx] = src[col];
            }
        }
        page->apply();
        out.page = m.pages.back();
        float inv = 1.0f / kPageSize;
        out.uv = {px * inv, py * inv, w * inv, h * inv};
        // The box is relative to the pen on the baseline, with y up: top 12 and height 15 put its
        // bottom at -3.
        out.box = {static_cast<float>(x0), static_cast<float>(top - h), static_cast<float>(w), static_cast<float>(h)};
    }
    // Stored only after allocate(), which may have emptied the map. Blank and failed glyphs are
    // stored too, without a page, so they aren't rendered again.
    return m.glyphs.emplace(key, std::move(out)).first->second;
}

}  // namespace engine
