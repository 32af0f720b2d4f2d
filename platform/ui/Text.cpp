/*
 * Turns a string with rich-text tags into positioned glyph quads. styleText strips the tags and
 * gives each character a colour, style and size, breakLines splits the result into lines, and
 * layoutAt aligns those lines in a rectangle and records a pen position for each visible
 * character. Drawing goes through cachedLayout, which repeats this work only when an input in its
 * key has changed; populateMesh then makes quads from the placed characters. Best fit and the
 * preferred sizes run the same line breaking without placing anything.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"

namespace engine {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // std::tolower is undefined for negative values, so the character goes through unsigned char
    // first.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Accepts six or eight hex digits after '#', or a lower-case name from the table, either one
// optionally in matching quotes. `out` is written only on success. "#ff8000" gives red 1, green
// 128 / 255 = 0.502, blue 0 and the default alpha 1.
bool parseColorValue(std::string_view v, Color& out) {
    // The length check keeps a lone quote from matching itself as both opening and closing.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        v.remove_prefix(1);
        if (v.size() != 6 && v.size() != 8) return false;
        float ch[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < v.size() / 2; ++i) {
            int hi = hexValue(v[2 * i]), lo = hexValue(v[2 * i + 1]);
            if (hi < 0 || lo < 0) return false;
            ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    struct Named {
        const char* name;
        Color c;
    };
    static const Named names[] = {
        {"aqua", {0, 1, 1}},          {"black", {0, 0, 0}},         {"blue", {0, 0, 1}},
        {"brown", {0.647f, 0.165f, 0.165f}}, {"cyan", {0, 1, 1}},    {"darkblue", {0, 0, 0.627f}},
        {"fuchsia", {1, 0, 1}},       {"green", {0, 0.502f, 0}},    {"grey", {0.502f, 0.502f, 0.502f}},
        {"lightblue", {0.678f, 0.847f, 0.902f}}, {"lime", {0, 1, 0}}, {"magenta", {1, 0, 1}},
        {"maroon", {0.502f, 0, 0}},   {"navy", {0, 0, 0.502f}},     {"olive", {0.502f, 0.502f, 0}},
        {"orange", {1, 0.647f, 0}},   {"purple", {0.502f, 0, 0.502f}}, {"red", {1, 0, 0}},
        {"silver", {0.753f, 0.753f, 0.753f}}, {"teal", {0, 0.502f, 0.502f}}, {"white", {1, 1, 1}},
        {"yellow", {1, 1, 0}},
    };
    for (auto& n : names)
        if (v == n.name) {
            out = n.c;
            return true;
        }
    return false;
}

// Tags can only add to the label's own style: bold inside an italic label gives BoldAndItalic, and
// no tag removes the italic.
FontStyle combine(FontStyle base, bool bold, bool italic) {
    bool b = bold || base == FontStyle::Bold || base == FontStyle::BoldAndItalic;
    bool i = italic || base == FontStyle::Italic || base == FontStyle::BoldAndItalic;
    return b && i ? FontStyle::BoldAndItalic : b ? FontStyle::Bold : i ? FontStyle::Italic : FontStyle::Normal;
}

}  // namespace

Font& Text::fontOrDefault() const {
    if (font) return *font;
    // One fallback is shared by all labels without a font; it is created on first use and then
    // kept.
    static std::shared_ptr<Font> fallback;
    if (!fallback) fallback = Font::defaultFont();
    return *fallback;
}

std::vector<Text::StyledChar> Text::styledChars(const Color& baseColor, float size) const {
    return styleText(text, baseColor, size, fontStyle, supportRichText);
}

// Open tags are tracked by two counters and two stacks, so the innermost colour or size wins and
// closing it restores the one outside. The four kinds are independent, so crossed tags such as
// <b><i></b></i> work. handleTag returns false for an unknown, malformed or unopened tag and then
// leaves the state as it was.
std::vector<Text::StyledChar> Text::styleText(std::string_view s, const Color& baseColor, float size,
                                              FontStyle fontStyle, bool supportRichText) {
    std::vector<StyledChar> out;
    std::vector<Color> colors;
    std::vector<float> sizes;
    int bold = 0, italic = 0;
    auto handleTag = [&](std::string_view tag) {
        if (tag == "b") return ++bold, true;
        if (tag == "i") return ++italic, true;
        if (tag == "/b") return bold > 0 ? (--bold, true) : false;
        if (tag == "/i") return italic > 0 ? (--italic, true) : false;
        if (tag == "/color") return colors.empty() ? false : (colors.pop_back(), true);
        if (tag == "/size") return sizes.empty() ? false : (sizes.pop_back(), true);
        if (tag.rfind("color=", 0) == 0) {
            Color c;
            if (!parseColorValue(tag.substr(6), c)) return false;
            colors.push_back(c);
            return true;
        }
        if (tag.rfind("size=", 0) == 0) {
            std::string v(tag.substr(5));
            char* end = nullptr;
            float s = std::strtof(v.c_str(), &end);
            // The whole value must parse as a number. The negated comparison also refuses NaN, and
            // the upper limit refuses infinity.
            if (v.empty() || *end != '\0' || !(s > 0) || s > 1000) return false;
            sizes.push_back(s);
            return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < s.size();) {
        if (supportRichText && s[i] == '<') {
            auto close = s.find('>', i + 1);
            // A refused tag falls through, so only its '<' is emitted and scanning goes on with
            // the next character. In "a < b <b>c</b>" the first '<' shows as text and the real tag
            // after it is still found.
            if (close != std::string_view::npos && handleTag(s.substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        }
        char32_t cp = nextCodePoint(s, i);
        // Dropping carriage returns makes a CR LF pair count as a single line break.
        if (cp == '\r') continue;
        Color c = baseColor;
        if (!colors.empty()) {
            c = colors.back();
            // Alphas multiply: a tag alpha of 0.5 on a label at 0.5 draws at 0.25.
            c.a *= baseColor.a;
        }
        out.push_back({cp, c, combine(fontStyle, bold > 0, italic > 0), sizes.empty() ? size : sizes.back()});
    }
    return out;
}

std::string Text::plainText() const {
    std::string out;
    for (auto& c : styledChars(Color::white(), static_cast<float>(fontSize))) appendUtf8(out, c.ch);
    return out;
}

// Adds up the advances in [begin, end), a tab counting as four spaces, with kerning only between
// neighbours of equal style and size. layoutAt steps its pen by the same rules; if the two differ,
// alignment shifts and wrapped lines miss their width.
float Text::measure(const std::vector<StyledChar>& chars, std::size_t begin, std::size_t end) const {
    Font& f = fontOrDefault();
    float w = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const StyledChar& c = chars[i];
        w += c.ch == '\t' ? f.advance(' ', c.size, c.style) * 4 : f.advance(c.ch, c.size, c.style);
        if (i > begin && chars[i - 1].style == c.style && chars[i - 1].size == c.size)
            w += f.kerning(chars[i - 1].ch, c.ch, c.size, c.style);
    }
    return w;
}

void Text::breakLines(const std::vector<StyledChar>& chars, float maxWidth, bool wrap, float base,
                      std::vector<Line>& lines) const {
    // Each '\n' ends a paragraph, and each paragraph is then wrapped greedily. Lines hold index
    // ranges into `chars`, so they are valid only with that vector. Empty text still yields one
    // empty line, because the loop below also runs at chars.size().
    lines.clear();
    Font& f = fontOrDefault();
    auto push = [&](std::size_t b, std::size_t e) {
        float h = 0, asc = 0;
        for (std::size_t i = b; i < e; ++i) {
            h = std::max(h, f.lineHeight(chars[i].size));
            asc = std::max(asc, f.ascent(chars[i].size));
        }
        // An empty line has no characters to take its height from, so it uses the base size and
        // blank lines keep their room.
        if (b == e) {
            h = f.lineHeight(base);
            asc = f.ascent(base);
        }
        lines.push_back({b, e, measure(chars, b, e), h * lineSpacing, asc});
    };
    // The tolerance keeps rounding error from wrapping text that exactly fills the width.
    const float eps = 1e-3f;
    std::size_t para = 0;
    for (std::size_t i = 0; i <= chars.size(); ++i) {
        if (i < chars.size() && chars[i].ch != '\n') continue;
        std::size_t start = para, end = i;
        para = i + 1;
        if (!wrap || !(maxWidth > 0)) {
            push(start, end);
            continue;
        }
        while (true) {
            if (measure(chars, start, end) <= maxWidth + eps) {
                push(start, end);
                break;
            }
            // The longest prefix that fits (at least one character), broken at its last space if it has one.
            std::size_t j = start + 1;
            while (j < end && measure(chars, start, j + 1) <= maxWidth + eps) ++j;
            // This also catches a final character wider than the line: it is placed anyway.
            if (j >= end) {
                push(start, end);
                break;
            }
            // The search starts at the first character that did not fit, so a space just past the
            // limit can still be the break. That space is dropped. With room for eight equal-width
            // characters, "hello world" has j = 8 and a space at 5, so the line is [0, 5) and the
            // next starts at 6. Without a space the word is cut at j. Either way `start` moves
            // forward, so the loop ends.
            std::size_t cut = j, next = j;
            for (std::size_t k = j; k > start; --k)
                if (chars[k].ch == ' ') {
                    cut = k;
                    next = k + 1;
                    break;
                }
            push(start, cut);
            start = next;
            // A break at the paragraph's last space leaves nothing over, and no empty line is
            // added for it.
            if (start >= end) break;
        }
    }
}

Vector2 Text::layoutAt(const math::Rect& area, int size, std::vector<PlacedChar>* out) const {
    Font& f = fontOrDefault();
    auto chars = styledChars(drawColor(), static_cast<float>(size));
    std::vector<Line> lines;
    breakLines(chars, area.width, horizontalOverflow == HorizontalWrapMode::Wrap, static_cast<float>(size), lines);
    // Truncation drops whole lines from the bottom. If even the first is too tall, nothing is
    // drawn.
    if (verticalOverflow == VerticalWrapMode::Truncate) {
        float used = 0;
        std::size_t keep = 0;
        while (keep < lines.size() && used + lines[keep].height <= area.height + 1e-3f) used += lines[keep++].height;
        lines.resize(keep);
    }
    float blockH = 0;
    for (auto& l : lines) blockH += l.height;
    float top = area.yMax() - (area.height - blockH) * anchorYFromTop(alignment);
    float fx = anchorX(alignment);
    Vector2 caret{area.x + area.width * fx, top - f.ascent(static_cast<float>(size))};
    // Only truncation can leave no lines; the caret then stands where a single line of the base
    // size would.
    if (lines.empty() && blockH == 0) {
        float h = f.lineHeight(static_cast<float>(size)) * lineSpacing;
        caret.y = area.yMax() - (area.height - h) * anchorYFromTop(alignment) - f.ascent(static_cast<float>(size));
    }
    float y = top;
    for (auto& l : lines) {
        float baseline = y - l.ascent;
        float pen = area.x + (area.width - l.width) * fx;
        for (std::size_t i = l.begin; i < l.end; ++i) {
            const StyledChar& c = chars[i];
            if (i > l.begin && chars[i - 1].style == c.style && chars[i - 1].size == c.size)
                pen += f.kerning(chars[i - 1].ch, c.ch, c.size, c.style);
            // Spaces and tabs move the pen but need no quad, so they are not recorded.
            if (out && c.ch != ' ' && c.ch != '\t') out->push_back({c.ch, {pen, baseline}, c.size, c.style, c.color});
            pen += c.ch == '\t' ? f.advance(' ', c.size, c.style) * 4 : f.advance(c.ch, c.size, c.style);
        }
        caret = {pen, baseline};
        y -= l.height;
    }
    return caret;
}

// Compares field by field, which avoids copying the text into a new key for each check. A new
// field that affects the layout must be added here, to LayoutKey and to the initialiser in
// cachedLayout, whose values follow the order of the struct's members.
bool Text::layoutKeyCurrent(const math::Rect& area) const {
    const LayoutKey& k = cacheKey_;
    return cacheValid_ && k.text == text && k.font == &fontOrDefault() && k.fontSize == fontSize &&
           k.minSize == resizeTextMinSize && k.maxSize == resizeTextMaxSize && k.bestFit == resizeTextForBestFit &&
           k.rich == supportRichText && k.style == fontStyle && k.alignment == alignment &&
           k.horizontal == horizontalOverflow && k.vertical == verticalOverflow && k.lineSpacing == lineSpacing &&
           k.area == area && k.color == drawColor();
}

// The returned reference shows the new contents after the next layout. cacheCaret_ and cacheSize_
// belong to the same layout, so read them after this call.
const std::vector<Text::PlacedChar>& Text::cachedLayout(const math::Rect& area) const {
    if (!layoutKeyCurrent(area)) {
        cachePlaced_.clear();
        cacheSize_ = resolvedFontSize();
        cacheCaret_ = layoutAt(area, cacheSize_, &cachePlaced_);
        cacheKey_ = LayoutKey{text, &fontOrDefault(), fontSize, resizeTextMinSize, resizeTextMaxSize,
                              resizeTextForBestFit, supportRichText, fontStyle, alignment, horizontalOverflow,
                              verticalOverflow, lineSpacing, area, drawColor()};
        cacheValid_ = true;
    }
    return cachePlaced_;
}

Vector2 Text::layout(const math::Rect& area, std::vector<PlacedChar>& out) const {
    out = cachedLayout(area);
    return cacheCaret_;
}

bool Text::fits(const math::Rect& area, int size) const {
    // Colour plays no part in measuring, so any will do here.
    auto chars = styledChars(Color::white(), static_cast<float>(size));
    std::vector<Line> lines;
    bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    breakLines(chars, area.width, wrap, static_cast<float>(size), lines);
    float h = 0, w = 0;
    for (auto& l : lines) {
        h += l.height;
        w = std::max(w, l.width);
    }
    // Width is tested as well, since unwrapped lines, or a single character wider than the area,
    // can exceed it.
    return h <= area.height + 1e-3f && w <= area.width + 1e-3f;
}

// Best fit is a binary search for the largest size that fits, on the premise that sizes below a
// fitting one fit too. From 10 to 40 it tries 25, then 33 if that fits or 17 if not. When nothing
// fits, the lower bound is returned. fontSize is used only without best fit or without a rect.
int Text::resolvedFontSize() const {
    if (!resizeTextForBestFit) return std::max(1, fontSize);
    auto* rt = rectTransform();
    if (!rt) return std::max(1, fontSize);
    math::Rect area = rt->rect();
    int lo = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize));
    int hi = std::max(lo, resizeTextMaxSize);
    int best = lo;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (fits(area, mid)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

float Text::preferredWidth() const {
    auto chars = styledChars(Color::white(), static_cast<float>(fontSize));
    std::vector<Line> lines;
    // With wrapping off the width of 0 is ignored, and only explicit line breaks split the text.
    breakLines(chars, 0, false, static_cast<float>(fontSize), lines);
    float w = 0;
    for (auto& l : lines) w = std::max(w, l.width);
    return w;
}

// Depends on the rect's current width, so the width must be settled before the height is asked
// for. A width of 0 turns wrapping off.
float Text::preferredHeight() const {
    auto chars = styledChars(Color::white(), static_cast<float>(fontSize));
    std::vector<Line> lines;
    auto* rt = rectTransform();
    float width = rt ? rt->rect().width : 0;
    breakLines(chars, width, horizontalOverflow == HorizontalWrapMode::Wrap, static_cast<float>(fontSize), lines);
    float h = 0;
    for (auto& l : lines) h += l.height;
    return h;
}

namespace {

// The scale text rasterises at: screen pixels per unit, 1 where that is not a usable number.
float rasterScale(float pixelsPerUnit) {
    return pixelsPerUnit > 0 && std::isfinite(pixelsPerUnit) ? pixelsPerUnit : 1.0f;
}

// Pixels per em of a glyph of `size` units drawn at `scale` (what the atlas is asked for).
int glyphPixels(float size, float scale) { return static_cast<int>(std::lround(std::clamp(size * scale, 1.0f, 256.0f))); }

}  // namespace

void Text::populateMesh(UiMesh& mesh, float pixelsPerUnit) {
    auto* rt = rectTransform();
    if (!rt) return;
    pixelsPerUnit = rasterScale(pixelsPerUnit);
    const std::vector<PlacedChar>& placed = cachedLayout(rt->rect());
    const Vector2 caret = cacheCaret_;
    Font& f = fontOrDefault();
    for (auto& p : placed) {
        int px = glyphPixels(p.size, pixelsPerUnit);
        Font::Glyph g = f.glyph(p.ch, px, p.style);
        if (!g.page) continue;
        // Glyphs are rasterised at a whole number of pixels, and k scales their boxes back to
        // layout units. Size 14 at 1.5 pixels per unit asks for 21 pixels, so k = 14 / 21 = 0.667.
        float k = p.size / static_cast<float>(px);
        math::Rect r{p.pen.x + g.box.x * k, p.pen.y + g.box.y * k, g.box.width * k, g.box.height * k};
        mesh.addRect(r, g.uv, p.color, g.page);
    }
    if (caretVisible_) {
        float size = static_cast<float>(cacheSize_);
        // The caret is at least one screen pixel wide. At size 14 it is 1.12 units, but at 0.5
        // pixels per unit the minimum of 2 units applies.
        float w = std::max(1.0f / pixelsPerUnit, size * 0.08f);
        math::Rect r{caret.x, caret.y + f.descent(size), w, f.ascent(size) - f.descent(size)};
        Color c = caretColor_;
        c.a *= drawColor().a;
        mesh.addRect(r, {0, 0, 1, 1}, c, nullptr);
    }
}

// Appends the inputs that decide the label's quads, so a new field that changes the drawing
// belongs here too. Returns false without a rect, the case in which populateMesh adds nothing.
bool Text::appendDrawKey(std::string& key, float pixelsPerUnit) const {
    auto* rt = rectTransform();
    if (!rt) return false;
    const float scale = rasterScale(pixelsPerUnit);
    key += 'T';
    // The scale reaches the quads only through the glyph sizes it picks (and the caret's width), so a
    // label seen from a moving camera keeps its quads until one of its glyph sizes changes.
    float lastSize = -1;
    for (const PlacedChar& p : cachedLayout(rt->rect()))
        if (p.size != lastSize) {
            // Neighbouring characters of one size share a single entry.
            lastSize = p.size;
            appendKey(key, glyphPixels(p.size, scale));
        }
    if (caretVisible_) appendKey(key, scale);
    // The length goes before the text so that its bytes cannot be confused with the fields that
    // follow.
    appendKey(key, text.size());
    key += text;
    appendKey(key, font.get());
    appendKey(key, fontSize);
    appendKey(key, fontStyle);
    appendKey(key, alignment);
    appendKey(key, horizontalOverflow);
    appendKey(key, verticalOverflow);
    appendKey(key, lineSpacing);
    appendKey(key, supportRichText);
    appendKey(key, resizeTextForBestFit);
    appendKey(key, resizeTextMinSize);
    appendKey(key, resizeTextMaxSize);
    appendKey(key, drawColor());
    appendKey(key, caretVisible_);
    appendKey(key, caretColor_);
    return true;
}

// The name lists follow the order of the enumerators in the header; keep them in step when adding
// one.
void registerTextTypes() {
    registerType<Text>("Text")
        .base<Graphic>()
        .field("text", &Text::text)
        .field("font", &Text::font)
        .field("fontSize", &Text::fontSize)
        .enumField("fontStyle", &Text::fontStyle, {"Normal", "Bold", "Italic", "BoldAndItalic"})
        .enumField("alignment", &Text::alignment, kTextAnchorNames)
        .enumField("horizontalOverflow", &Text::horizontalOverflow, {"Wrap", "Overflow"})
        .enumField("verticalOverflow", &Text::verticalOverflow, {"Truncate", "Overflow"})
        .field("lineSpacing", &Text::lineSpacing)
        .field("supportRichText", &Text::supportRichText)
        .field("resizeTextForBestFit", &Text::resizeTextForBestFit)
        .field("resizeTextMinSize", &Text::resizeTextMinSize)
        .field("resizeTextMaxSize", &Text::resizeTextMaxSize);
}

}  // namespace engine
