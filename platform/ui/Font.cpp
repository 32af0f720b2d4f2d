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

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace engine {

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
constexpr int kPageSize = 512;
constexpr int kMaxPages = 8;
constexpr int kMaxPixelSize = 256;

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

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
    char32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = byte(i + static_cast<std::size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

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

struct Font::Impl {
    struct Face {
        std::vector<unsigned char> data;
        stbtt_fontinfo info{};
        bool ok = false;
        float unitsPerEm = 1;  // 1 / scale for an em of 1 pixel
        int ascent = 0, descent = 0, lineGap = 0;
    };
    Face faces[4];
    int faceIndex[4] = {-1, -1, -1, -1};  // style -> face that serves it
    std::unordered_map<std::uint64_t, Glyph> glyphs;
    std::vector<std::shared_ptr<Texture>> pages;
    int penX = 0, shelfY = 0, shelfHeight = 0;
    int pagesMade = 0;
    Glyph empty;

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
            glyphs.clear();
        }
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
            if (auto bytes = Resources::readBytes(name_, ".ttf")) f.data = std::move(*bytes);
        }
        if (f.data.empty()) continue;
        int offset = stbtt_GetFontOffsetForIndex(f.data.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&f.info, f.data.data(), offset)) {
            f.data.clear();
            continue;
        }
        f.ok = true;
        f.unitsPerEm = 1.0f / stbtt_ScaleForMappingEmToPixels(&f.info, 1.0f);
        stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.lineGap);
    }
    for (int i = 0; i < 4; ++i) {
        if (impl_->faces[i].ok) impl_->faceIndex[i] = i;
        else if (impl_->faces[0].ok) impl_->faceIndex[i] = 0;
    }
    if (!impl_->faces[0].ok) Log::warning("font \"" + name_ + "\" could not be read; text is measured but not drawn");
}

Font::~Font() = default;

std::shared_ptr<Font> Font::load(const std::string& name) {
    std::string key = name.empty() ? "default" : name;
    return Resources::cached<Font>("font:" + key, [&] { return std::make_shared<Font>(key); });
}

bool Font::hasFaces() const { return impl_->faces[0].ok; }

int Font::pageCount() const { return impl_->pagesMade; }

bool Font::hasCharacter(char32_t ch, FontStyle style) const {
    const Impl::Face* f = impl_->face(style);
    return f && stbtt_FindGlyphIndex(&f->info, static_cast<int>(ch)) != 0;
}

float Font::ascent(float size) const {
    const Impl::Face* f = impl_->face(FontStyle::Normal);
    return f ? f->ascent * Impl::scale(*f, size) : size * 0.8f;
}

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
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&f->info, stbtt_FindGlyphIndex(&f->info, static_cast<int>(ch)), &adv, &lsb);
    return adv * Impl::scale(*f, size);
}

float Font::kerning(char32_t left, char32_t right, float size, FontStyle style) const {
    const Impl::Face* f = impl_->face(style);
    if (!f) return 0;
    int g1 = stbtt_FindGlyphIndex(&f->info, static_cast<int>(left));
    int g2 = stbtt_FindGlyphIndex(&f->info, static_cast<int>(right));
    return stbtt_GetGlyphKernAdvance(&f->info, g1, g2) * Impl::scale(*f, size);
}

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
    int g = stbtt_FindGlyphIndex(&f->info, static_cast<int>(ch));
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&f->info, g, &adv, &lsb);
    float k = Impl::scale(*f, s);
    info.advance = adv * k;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (stbtt_GetGlyphBox(&f->info, g, &x0, &y0, &x1, &y1)) {
        info.minX = x0 * k;
        info.maxX = x1 * k;
        info.minY = y0 * k;
        info.maxY = y1 * k;
    }
    return g != 0;
}

void Font::requestCharactersInTexture(std::string_view text, int pixelSize, FontStyle style) {
    for (std::size_t i = 0; i < text.size();) glyph(nextCodePoint(text, i), pixelSize, style);
}

const Font::Glyph& Font::glyph(char32_t ch, int pixelSize, FontStyle style) {
    Impl& m = *impl_;
    const Impl::Face* f = m.face(style);
    if (!f) return m.empty;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    int faceId = m.faceIndex[static_cast<int>(style)];
    std::uint64_t key = (static_cast<std::uint64_t>(faceId) << 40) | (static_cast<std::uint64_t>(pixelSize) << 24) |
                        static_cast<std::uint64_t>(ch & 0xFFFFFF);
    auto it = m.glyphs.find(key);
    if (it != m.glyphs.end()) return it->second;

    int g = stbtt_FindGlyphIndex(&f->info, static_cast<int>(ch));
    float scale = stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(pixelSize));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&f->info, g, scale, scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    Glyph out;
    if (w > 0 && h > 0 && w < kPageSize - 2 && h < kPageSize - 2) {
        std::vector<unsigned char> bitmap(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        stbtt_MakeGlyphBitmap(&f->info, bitmap.data(), w, h, w, scale, scale, g);
        int px = 0, py = 0;
        Texture* page = m.allocate(w, h, px, py);
        auto& data = page->mutableData();
        for (int row = 0; row < h; ++row) {
            int dy = py + (h - 1 - row);  // bitmap rows run top down, texture rows bottom up
            for (int col = 0; col < w; ++col) {
                std::size_t idx = (static_cast<std::size_t>(dy) * kPageSize + static_cast<std::size_t>(px + col)) * 4 + 3;
                data[idx] = bitmap[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(col)];
            }
        }
        page->apply();
        out.page = m.pages.back();
        float inv = 1.0f / kPageSize;
        out.uv = {px * inv, py * inv, w * inv, h * inv};
        out.box = {static_cast<float>(x0), static_cast<float>(-y1), static_cast<float>(w), static_cast<float>(h)};
    }
    return m.glyphs.emplace(key, std::move(out)).first->second;
}

}  // namespace engine
