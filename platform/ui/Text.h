#pragma once
// A text label: font, size, style, colour, alignment in its rect, wrapping and truncation, and rich-text
// tags: <color=#rrggbb> (or #rrggbbaa, or a colour name) ... </color>, <b>, <i> and <size=N>. A tag that
// is not well formed shows as plain text. A tag colour keeps the label's alpha (fades apply to it).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextAnchor.h"

namespace engine {

// A label drawn from the font atlas.
class Text : public Graphic {
public:
    enum class HorizontalWrapMode { Wrap, Overflow };
    enum class VerticalWrapMode { Truncate, Overflow };

    std::string text;
    std::shared_ptr<Font> font;  // none: the default font
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1;
    bool supportRichText = true;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    // One character with the style its tags give it.
    struct StyledChar {
        char32_t ch;
        Color color;
        FontStyle style;
        float size;
    };
    // One character placed by the layout: pen on the baseline, in the rect's local space.
    struct PlacedChar {
        char32_t ch;
        Vector2 pen;
        float size;
        FontStyle style;
        Color color;
    };

    Font& fontOrDefault() const;
    // The text with its tags applied (the tags removed), for `baseColor` and the label's style and size.
    std::vector<StyledChar> styledChars(const Color& baseColor, float size) const;
    // The same for any text (3D text meshes read the tags this way too).
    static std::vector<StyledChar> styleText(std::string_view text, const Color& baseColor, float size,
                                             FontStyle style, bool richText = true);
    // The text without its tags.
    std::string plainText() const;

    // Width of the longest line without wrapping, and the height of the lines wrapped to the rect's width.
    float preferredWidth() const;
    float preferredHeight() const;
    // The size the label draws at (best fit may pick a smaller one).
    int resolvedFontSize() const;
    // Places the visible characters in `area` (local space); returns the pen position after the last one.
    Vector2 layout(const math::Rect& area, std::vector<PlacedChar>& out) const;

    // Draws a caret after the text (an input field turns it on while it has the focus).
    void setCaret(bool visible, const Color& c = Color::black()) {
        caretVisible_ = visible;
        caretColor_ = c;
    }

    void populateMesh(UiMesh& mesh, float pixelsPerUnit) override;
    bool appendDrawKey(std::string& key, float pixelsPerUnit) const override;
    int layoutPriority() const override { return 0; }
    float preferredSize(int axis) const override { return axis == 0 ? preferredWidth() : preferredHeight(); }

private:
    struct Line {
        std::size_t begin, end;
        float width, height, ascent;
    };
    void breakLines(const std::vector<StyledChar>& chars, float maxWidth, bool wrap, float baseSize,
                    std::vector<Line>& lines) const;
    float measure(const std::vector<StyledChar>& chars, std::size_t begin, std::size_t end) const;
    bool fits(const math::Rect& area, int size) const;
    Vector2 layoutAt(const math::Rect& area, int size, std::vector<PlacedChar>* out) const;
    // The layout for `area`, laid out again only when something it depends on changed.
    const std::vector<PlacedChar>& cachedLayout(const math::Rect& area) const;
    bool caretVisible_ = false;
    Color caretColor_ = Color::black();

    // The last layout, reused while nothing it depends on changes.
    struct LayoutKey {
        std::string text;
        const Font* font = nullptr;
        int fontSize = 0, minSize = 0, maxSize = 0;
        bool bestFit = false, rich = false;
        FontStyle style = FontStyle::Normal;
        TextAnchor alignment = TextAnchor::UpperLeft;
        HorizontalWrapMode horizontal = HorizontalWrapMode::Wrap;
        VerticalWrapMode vertical = VerticalWrapMode::Truncate;
        float lineSpacing = 0;
        math::Rect area;
        Color color;
        bool operator==(const LayoutKey&) const = default;
    };
    bool layoutKeyCurrent(const math::Rect& area) const;
    mutable LayoutKey cacheKey_;
    mutable std::vector<PlacedChar> cachePlaced_;
    mutable Vector2 cacheCaret_{0};
    mutable int cacheSize_ = 0;
    mutable bool cacheValid_ = false;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerTextTypes();

}  // namespace engine
