/*
 * Checks what UI graphics produce, from the mesh of a single image or text up to the draw list of
 * a whole scene. Most tests set properties on a component, ask it for quads, metrics or placed
 * characters, and compare them with numbers worked out from the rect; the layout tests instead let
 * a pass move the rects and read them back. Meshes are in local units around the rect's pivot,
 * while the draw list holds screen pixels, or world positions for a world-space canvas. Mesh and
 * draw list objects that are reused are cleared before they are filled again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/assets/Resources.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Mask.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDraw.h"
#include "tests/platform/ui_support.h"

using namespace engine;
using uitest::UiScene;

namespace {

// The absolute value makes the result independent of whether the corners run clockwise or not. A
// repeated corner adds nothing, since its cross product with itself is zero.
float area(const UiLocalQuad& q) {
    // Shoelace over the four corners (a triangle repeats its last corner).
    float a = 0;
    for (int i = 0; i < 4; ++i) {
        // The index wraps so that the last corner joins up with the first and closes the outline.
        const Vector2 &p = q.pos[i], &n = q.pos[(i + 1) % 4];
        a += p.x * n.y - n.x * p.y;
    }
    return std::fabs(a) * 0.5f;
}

// Adds up the quads of a newly built mesh at scale 1. Overlapping quads count twice, so a fill
// that covers some part twice shows up as too large an area.
float filledArea(Image& img) {
    UiMesh mesh;
    img.populateMesh(mesh, 1);
    float a = 0;
    for (auto& q : mesh.quads) a += area(q);
    return a;
}

TEST(UiImage, FillAmountIsClampedToZeroOne) {
    // Not-a-number compares false with everything, so a plain pair of range comparisons would let
    // it through; it must come out as 0, an empty fill.
    const std::pair<float, float> cases[] = {{-0.5f, 0},  {0, 0},   {0.25f, 0.25f}, {1, 1},
                                             {1.5f, 1},   {1e30f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    Image img;
    for (auto [in, out] : cases) {
        img.setFillAmount(in);
        EXPECT_EQ(img.fillAmount(), out) << in;
    }
}

TEST(UiImage, FilledAreaFollowsTheFillAmount) {
    UiScene s;
    Image* img = s.image("img", {200, 100});
    img->type = Image::Type::Filled;
    struct Case {
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
    };
    // The rect is 200 x 100 units, so a full fill is 20000 and a horizontal fill of 0.7 is 14000.
    // Origins and directions vary to show that they move the filled part without changing its
    // size.
    const Case cases[] = {
        {Image::FillMethod::Horizontal, 0, true, 0.25f}, {Image::FillMethod::Horizontal, 1, true, 0.7f},
        {Image::FillMethod::Vertical, 1, true, 0.4f},    {Image::FillMethod::Radial360, 0, true, 0.1f},
        {Image::FillMethod::Radial360, 1, false, 0.6f},  {Image::FillMethod::Radial360, 3, true, 1.0f},
        {Image::FillMethod::Radial180, 0, true, 0.5f},   {Image::FillMethod::Radial180, 2, false, 1.0f},
        {Image::FillMethod::Radial90, 2, true, 0.5f},    {Image::FillMethod::Radial360, 2, true, 0.0f},
    };
    for (const auto& c : cases) {
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillClockwise = c.clockwise;
        img->setFillAmount(c.amount);
        float a = filledArea(*img);
        // Radial fills of a non-square rect sweep an angle, not an area: check the cases where both agree
        // (the whole, a half through the centre, and the bars).
        bool exact = c.method == Image::FillMethod::Horizontal || c.method == Image::FillMethod::Vertical ||
                     c.amount == 1 || c.amount == 0 || (c.method == Image::FillMethod::Radial180 && c.amount == 0.5f);
        // Where the area is not proportional to the amount, the test asks only for something drawn
        // here and for no more than the whole rect below.
        if (exact) EXPECT_NEAR(a, 20000 * c.amount, 1e-1) << static_cast<int>(c.method) << " " << c.amount;
        else EXPECT_GT(a, 0);
        EXPECT_LE(a, 20000 + 1e-1);
    }
    // Radial360 from the bottom, clockwise: a quarter sweeps the bottom-left quarter of the rect.
    img->fillMethod = Image::FillMethod::Radial360;
    // Starting at the bottom centre and turning clockwise leads to the left, so a quarter turn
    // ends at the middle of the left side.
    img->fillOrigin = 0;
    img->fillClockwise = true;
    img->setFillAmount(0.25f);
    UiMesh mesh;
    img->populateMesh(mesh, 1);
    for (auto& q : mesh.quads)
        for (auto& p : q.pos) {
            // The rect is centred on local (0, 0), so the bottom-left quarter has no positive
            // coordinate. It measures 100 x 50, which gives the 5000 checked after the loop.
            EXPECT_LE(p.x, 1e-3f);
            EXPECT_LE(p.y, 1e-3f);
        }
    EXPECT_NEAR(filledArea(*img), 5000, 1e-1);
    // A horizontal bar from the right keeps the right end.
    img->fillMethod = Image::FillMethod::Horizontal;
    img->fillOrigin = 1;
    img->setFillAmount(0.25f);
    // The mesh still holds the radial quads; without clearing it the count of one below would not
    // describe the bar.
    mesh.quads.clear();
    img->populateMesh(mesh, 1);
    ASSERT_EQ(mesh.quads.size(), 1u);
    // A quarter of 200 is 50 units, so the bar runs from x 50 to 100. Its texture starts at u
    // 0.75: the fill crops the picture and does not squeeze it.
    EXPECT_NEAR(mesh.quads[0].pos[0].x, 50, 1e-4);
    EXPECT_NEAR(mesh.quads[0].pos[2].x, 100, 1e-4);
    EXPECT_NEAR(mesh.quads[0].uv[0].x, 0.75f, 1e-5);
}

TEST(UiImage, SpriteAspectAndSlices) {
    UiScene s;
    Image* img = s.image("img", {200, 200});
    img->sprite = Sprite::create(std::make_shared<Texture>(64, 32));
    EXPECT_EQ(img->nativeSize(), Vector2(64, 32));
    // The 64 x 32 texture is twice as wide as high, so inside 200 x 200 it becomes 200 x 100,
    // centred: y runs from -50 to 50.
    img->preserveAspect = true;
    UiMesh mesh;
    img->populateMesh(mesh, 1);
    ASSERT_EQ(mesh.quads.size(), 1u);
    EXPECT_NEAR(mesh.quads[0].pos[0].x, -100, 1e-4);
    EXPECT_NEAR(mesh.quads[0].pos[0].y, -50, 1e-4);
    EXPECT_NEAR(mesh.quads[0].pos[2].y, 50, 1e-4);
    EXPECT_EQ(mesh.quads[0].texture, img->sprite->texture());

    // A 30 x 30 sprite with 10-pixel borders, nine-sliced over 200 x 100: the corners keep 10 units.
    img->sprite = Sprite::create(std::make_shared<Texture>(30, 30), {0, 0, 30, 30}, {0.5f, 0.5f}, 100, Vector4(10));
    img->type = Image::Type::Sliced;
    img->preserveAspect = false;
    img->transform().gameObject().getComponent<RectTransform>()->setSizeDelta({200, 100});
    mesh.quads.clear();
    img->populateMesh(mesh, 1);
    // Three columns by three rows. The centre is at index 4 whether the quads are listed by rows
    // or by columns.
    ASSERT_EQ(mesh.quads.size(), 9u);
    const UiLocalQuad& centre = mesh.quads[4];
    // The 10 unit borders come off each side of 200 x 100, leaving -90..90 by -40..40. In the
    // texture they are 10 of 30 pixels, so the centre spans 1/3 to 2/3.
    EXPECT_NEAR(centre.pos[0].x, -90, 1e-4);
    EXPECT_NEAR(centre.pos[0].y, -40, 1e-4);
    EXPECT_NEAR(centre.pos[2].x, 90, 1e-4);
    EXPECT_NEAR(centre.uv[0].x, 1.0f / 3, 1e-5);
    EXPECT_NEAR(centre.uv[2].y, 2.0f / 3, 1e-5);
    // Leaving out the centre drops one quad and keeps the eight of the frame.
    img->fillCenter = false;
    mesh.quads.clear();
    img->populateMesh(mesh, 1);
    EXPECT_EQ(mesh.quads.size(), 8u);
}

// Here the fill amount comes from a scene file and not from a call in the test, so loading has to
// apply the limit as well. Type and fill method show that the other settings of the bar were read
// too.
TEST(UiImage, SceneFileFillAmountIsClamped) {
    engine::testing::Harness h(540, 960);
    ASSERT_TRUE(h.load("tests/ui_widgets")) << h.loadError();
    auto* bar = h.component<Image>("Canvas/progress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->fillAmount(), 1);
    EXPECT_EQ(bar->type, Image::Type::Filled);
    EXPECT_EQ(bar->fillMethod, Image::FillMethod::Horizontal);
}

TEST(UiLayout, HorizontalLayoutGroupPlacesChildren) {
    // One arrangement of the same three children. Positions are anchored to the panel's top-left
    // corner, so x grows to the right and y is negative going down.
    struct Case {
        const char* name;
        TextAnchor alignment;
        bool control, expand;
        std::vector<float> x;  // anchored x of each child
        float y;
        std::vector<float> width;
    };
    // Padding takes 30 of the width, leaving 970. Upper left: the first centre is 10 + 50 = 60.
    // Middle centre: children and gaps use 360, half of the spare 610 is 305, so it is 10 + 305 +
    // 50 = 365. Controlled: (970 - 10) / 3 = 320 each, so it is 10 + 160 = 170.
    const Case cases[] = {
        {"upper left, sizes kept", TextAnchor::UpperLeft, false, false, {60, 215, 345}, -55, {100, 200, 50}},
        {"middle centre, sizes kept", TextAnchor::MiddleCenter, false, false, {365, 520, 650}, -95, {100, 200, 50}},
        {"controlled and expanded", TextAnchor::UpperLeft, true, true, {170, 495, 820}, -95, {320, 320, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiScene s;
        RectTransform* panel = s.rect("panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 200}, {0, 0});
        auto* group = panel->gameObject().addComponent<HorizontalLayoutGroup>();
        // Left, right, top, bottom. The uneven values make a mix-up of sides visible: top 30 plus
        // half a child's height of 50 gives y -55, while centring in the remaining 130 gives -95.
        group->padding = {10, 20, 30, 40};
        group->spacing = 5;
        group->childAlignment = c.alignment;
        group->childControlWidth = group->childControlHeight = c.control;
        group->childForceExpandWidth = group->childForceExpandHeight = c.expand;
        const float widths[] = {100, 200, 50};
        std::vector<RectTransform*> kids;
        for (int i = 0; i < 3; ++i)
            kids.push_back(s.rect("c" + std::to_string(i), &panel->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                  {0.5f, 0.5f}, {widths[i], 50}, {0, 0}));
        // An inactive child takes no room. If it were counted, its 70 units and one more gap would
        // shift the centred row 37.5 units to the left.
        s.rect("skipped", &panel->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {70, 70}, {0, 0})
            ->gameObject()
            .setActive(false);
        s.h.step();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(kids[i]->anchoredPosition().x, c.x[i], 1e-3);
            EXPECT_NEAR(kids[i]->anchoredPosition().y, c.y, 1e-3);
            EXPECT_NEAR(kids[i]->rect().width, c.width[i], 1e-3);
            // The children were created with centred anchors; the group moves them to the top-left
            // corner, which is what makes its anchored positions comparable here.
            EXPECT_EQ(kids[i]->anchorMin(), Vector2(0, 1));
        }
        // Top-left of the panel is local (-500, 100): the first child's centre sits below and right of it.
        EXPECT_NEAR(kids[0]->transform().localPosition().x, -500 + c.x[0], 1e-3);
        EXPECT_NEAR(kids[0]->transform().localPosition().y, 100 + c.y, 1e-3);
    }
}

// Where no layout group or size fitter exists the pass only places rects: it places them exactly as the
// full pass does (run here with a group on an object outside the canvas), through size changes, rects
// moved by their transforms, a rect under a plain transform and an inactive branch.
TEST(UiLayout, PassWithoutLayoutGroupsPlacesAsTheFullPass) {
    // Builds the same rects and applies the same changes in both runs; only the presence of a
    // layout group elsewhere differs. Each run owns its scene, so the group is gone when the run
    // returns and the order of the two runs does not matter.
    auto run = [](bool groupElsewhere) {
        UiScene s;
        if (groupElsewhere) {
            GameObject* other = s.h.scene().createObject("elsewhere");
            other->addComponent<RectTransform>();
            other->addComponent<VerticalLayoutGroup>();
        } else {
            // Confirms that this run really starts without any layout driver. One left alive
            // elsewhere would select the full pass and make both runs the same thing.
            EXPECT_EQ(LayoutRebuilder::driverCount(), 0);
        }
        RectTransform* panel = s.rect("panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -40}, {3, 7});
        RectTransform* a = s.rect("a", &panel->gameObject(), {0, 1}, {0, 1}, {0, 1}, {100.3f, 50}, {10, -10});
        RectTransform* b = s.rect("b", &a->gameObject(), {0.2f, 0}, {0.9f, 1}, {0.3f, 0.7f}, {-4, 6}, {1.5f, 2});
        // This object has no RectTransform, so c sits under a parent that offers no rect to anchor
        // to.
        GameObject* plain = s.h.scene().createObject("plain", &b->transform());
        RectTransform* c = s.rect("c", plain, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {9, 9}, {4, 4});
        RectTransform* off = s.rect("off", &panel->gameObject(), {1, 1}, {1, 1}, {1, 1}, {20, 20}, {-5, -5});
        off->gameObject().setActive(false);
        std::vector<Vector3> out;
        // Packs local position and part of the rect into vectors, two for each of the five rects.
        // The final comparison is exact, so both passes must round alike; sizes such as 100.3 help
        // to expose a difference.
        auto record = [&] {
            for (RectTransform* r : {panel, a, b, c, off}) {
                out.push_back(r->transform().localPosition());
                math::Rect q = r->rect();
                out.push_back({q.x, q.y, q.width});
            }
        };
        s.h.step();
        record();
        // Moves the rects behind the layout's back, by their transforms, and resizes the panel in
        // the same frame, so the pass must combine both changes.
        a->transform().setLocalPosition({33.3f, -71.1f, 2});
        b->transform().setLocalPosition({-0.1f, 0.7f, 0});
        panel->setSizeDelta({-100, -61});
        s.h.step();
        record();
        // The branch was inactive for two rounds and must catch up with the resized panel once it
        // is switched on.
        off->gameObject().setActive(true);
        a->setPivot({0.25f, 0.75f});
        s.h.step();
        record();
        return out;
    };
    EXPECT_EQ(run(false), run(true));
}

TEST(UiLayout, ContentSizeFitterSizesToTheGroup) {
    UiScene s;
    RectTransform* row = s.rect("row", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {10, 100}, {0, 0});
    auto* group = row->gameObject().addComponent<HorizontalLayoutGroup>();
    // The cells have no width of their own. With width control on, the group takes each cell's
    // preferred width from its LayoutElement, which is what the fitter then adds up.
    group->childControlWidth = true;
    group->childForceExpandWidth = false;
    group->spacing = 10;
    group->padding = {5, 5, 0, 0};
    for (float w : {80.0f, 120.0f}) {
        RectTransform* c = s.rect("cell", &row->gameObject(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        c->gameObject().addComponent<LayoutElement>()->preferredWidth = w;
    }
    row->gameObject().addComponent<ContentSizeFitter>()->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    // Runs the layout of this row at once, without a frame. The group's preferred width, 220 with
    // padding and spacing, replaces the initial 10.
    LayoutRebuilder::forceRebuildLayoutImmediate(*row);
    EXPECT_NEAR(row->rect().width, 5 + 80 + 10 + 120 + 5, 1e-3);
}

TEST(UiText, MetricsAndTags) {
    UiScene s;
    RectTransform* rt = s.rect("label", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 200}, {0, 0});
    auto* t = rt->gameObject().addComponent<Text>();
    t->fontSize = 40;
    Font& f = t->fontOrDefault();
    // The measurements below need a real font, so the test stops here if none was found.
    ASSERT_TRUE(f.hasFaces());

    CharacterInfo w, i;
    ASSERT_TRUE(f.getCharacterInfo('W', w, 40));
    ASSERT_TRUE(f.getCharacterInfo('i', i, 40));
    EXPECT_GT(w.advance, i.advance);
    EXPECT_GT(w.maxY, 0);
    // The last private-use code point, which the font is expected to lack. The call reports this
    // by returning false.
    EXPECT_FALSE(f.getCharacterInfo(0x10FFFD, w, 40));

    t->text = "Level 12";
    float plain = t->preferredWidth();
    EXPECT_GT(plain, 40);
    t->fontSize = 80;
    // Width grows with the font size, but glyph advances may be rounded at each size, hence the 2
    // percent margin.
    EXPECT_NEAR(t->preferredWidth(), plain * 2, plain * 0.02f);
    t->fontSize = 40;
    t->text = "<color=#ff0000>Level</color> 12";
    // Tags that are understood take no room: the width equals that of the bare text.
    EXPECT_NEAR(t->preferredWidth(), plain, 1e-3);
    t->text = "<b>Level 12</b>";
    EXPECT_GT(t->preferredWidth(), plain);
    t->supportRichText = false;
    t->text = "<b>Level 12</b>";
    // With rich text off the tags are drawn as ordinary characters, 15 in place of 8, so the line
    // is much wider than bold alone would make it.
    EXPECT_GT(t->preferredWidth(), plain * 1.5f);
    t->supportRichText = true;

    // Two words that only fit one per line wrap to two lines.
    t->text = "wide wide";
    float one = t->preferredHeight();
    // Measuring the single word changes the label's text as a side effect, which is why the two
    // words are set again before the wrapped height is read.
    float word = [&] {
        t->text = "wide";
        return t->preferredWidth();
    }();
    // One and a half words of width holds one word but not two with a space, which forces the
    // break.
    rt->setSizeDelta({word * 1.5f, 400});
    t->text = "wide wide";
    EXPECT_NEAR(t->preferredHeight(), 2 * one, 1e-3);
    // With overflow allowed the width no longer breaks the line, so the height returns to that of
    // one line.
    t->horizontalOverflow = Text::HorizontalWrapMode::Overflow;
    EXPECT_NEAR(t->preferredHeight(), one, 1e-3);
}

TEST(UiText, RichTextTable) {
    // Half-transparent on purpose: a colour tag replaces red, green and blue but multiplies its
    // alpha with this one. The tag alpha 80 is 128/255 = 0.502, giving 0.251; a tag without alpha
    // keeps 0.5.
    const Color base{0.1f, 0.2f, 0.3f, 0.5f};
    struct Case {
        const char* text;
        const char* plain;
        int index;        // a character to check
        Color color;
        FontStyle style;
        float size;
    };
    // Good tags vanish from the plain text, and an unclosed one lasts to the end. Tags with a bad
    // value, or closing what was not opened, stay as literal text in the base style. The index
    // counts characters of the plain text, not bytes, and an invalid byte becomes the replacement
    // character.
    const Case cases[] = {
        {"<color=#ff0000>red</color> x", "red x", 0, {1, 0, 0, 0.5f}, FontStyle::Normal, 20},
        {"<color=#ff0000>red</color> x", "red x", 4, base, FontStyle::Normal, 20},
        {"<color=#00ff0080>g</color>", "g", 0, {0, 1, 0, 0.502f * 0.5f}, FontStyle::Normal, 20},
        {"<color=yellow>y</color>", "y", 0, {1, 1, 0, 0.5f}, FontStyle::Normal, 20},
        {"<b>bold</b>x", "boldx", 4, base, FontStyle::Normal, 20},
        {"<b><i>bi</i></b>", "bi", 0, base, FontStyle::BoldAndItalic, 20},
        {"<b>open", "open", 3, base, FontStyle::Bold, 20},
        {"<size=30>a</size>b", "ab", 0, base, FontStyle::Normal, 30},
        {"<size=30>a</size>b", "ab", 1, base, FontStyle::Normal, 20},
        {"<color=#zz>x</color>", "<color=#zz>x</color>", 11, base, FontStyle::Normal, 20},
        {"a < b > c", "a < b > c", 2, base, FontStyle::Normal, 20},
        {"</b>x", "</b>x", 0, base, FontStyle::Normal, 20},
        {"<size=-4>x</size>", "<size=-4>x</size>", 0, base, FontStyle::Normal, 20},
        {"caf\xc3\xa9 \xff!", "caf\xc3\xa9 \xef\xbf\xbd!", 3, base, FontStyle::Normal, 20},
    };
    Text t;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        t.text = c.text;
        EXPECT_EQ(t.plainText(), c.plain);
        auto chars = t.styledChars(base, 20);
        // Stops before the indexing below if parsing gave fewer characters than the row expects.
        ASSERT_LT(static_cast<std::size_t>(c.index), chars.size());
        const auto& ch = chars[static_cast<std::size_t>(c.index)];
        EXPECT_NEAR(ch.color.r, c.color.r, 1e-3);
        EXPECT_NEAR(ch.color.g, c.color.g, 1e-3);
        EXPECT_NEAR(ch.color.b, c.color.b, 1e-3);
        EXPECT_NEAR(ch.color.a, c.color.a, 1e-3);
        EXPECT_EQ(ch.style, c.style);
        EXPECT_EQ(ch.size, c.size);
    }
}

TEST(UiText, AlignmentAndTruncation) {
    UiScene s;
    RectTransform* rt = s.rect("label", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 100}, {0, 0});
    auto* t = rt->gameObject().addComponent<Text>();
    t->fontSize = 40;
    t->text = "ab";
    std::vector<Text::PlacedChar> placed;
    float width = t->preferredWidth();
    // The rect spans -200..200. Left-aligned text starts at -200, centred text half its width left
    // of 0, and right-aligned text its full width before 200.
    const std::pair<TextAnchor, float> starts[] = {
        {TextAnchor::UpperLeft, -200}, {TextAnchor::MiddleCenter, -width / 2}, {TextAnchor::LowerRight, 200 - width}};
    for (auto [anchor, x] : starts) {
        t->alignment = anchor;
        t->layout(rt->rect(), placed);
        // The same list is passed on every round, so a size of two also shows that layout replaces
        // the old contents instead of adding to them.
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_NEAR(placed[0].pen.x, x, 1e-3);
    }
    // Three lines of 40 do not fit 100 units: truncation keeps the two that do.
    t->alignment = TextAnchor::UpperLeft;
    t->text = "a\nb\nc";
    t->layout(rt->rect(), placed);
    // Line breaks get no entry of their own, so the number of placed characters equals the number
    // of lines that were kept.
    EXPECT_EQ(placed.size(), 2u);
    t->verticalOverflow = Text::VerticalWrapMode::Overflow;
    t->layout(rt->rect(), placed);
    EXPECT_EQ(placed.size(), 3u);
    // Best fit shrinks the text until the three lines fit.
    t->verticalOverflow = Text::VerticalWrapMode::Truncate;
    // Best fit searches between the minimum and maximum size. Three lines in 100 units leave about
    // 33 for each, so the result must lie below 40 but well above the minimum.
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 5;
    t->resizeTextMaxSize = 40;
    int fitted = t->resolvedFontSize();
    EXPECT_LT(fitted, 40);
    EXPECT_GT(fitted, 20);
    // The layout has to use the fitted size as well: with truncation on again, three characters
    // remain only if it does.
    t->layout(rt->rect(), placed);
    EXPECT_EQ(placed.size(), 3u);
}

// Loading a font that does not exist still gives an object to call. It reports no faces and finds
// no character, yet supplies a positive advance so text keeps a width, and its glyph has no page
// to draw from.
TEST(UiText, MissingFontStillMeasures) {
    auto f = Font::load("fonts/not_there");
    EXPECT_FALSE(f->hasFaces());
    CharacterInfo info;
    EXPECT_FALSE(f->getCharacterInfo('a', info, 20));
    EXPECT_GT(info.advance, 0);
    EXPECT_EQ(f->glyph('a', 20, FontStyle::Normal).page, nullptr);
}

// Glyphs rasterise at 1..256 pixels per em whatever the scale: a scale past any integer (a label seen
// from right in front of it) draws as the largest glyphs do, and unusable scales draw as scale 1.
TEST(UiText, RasterScaleOutOfRangeDrawsAtTheNearestGlyphSize) {
    UiScene s;
    RectTransform* rt = s.rect("label", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 100}, {0, 0});
    auto* t = rt->gameObject().addComponent<Text>();
    t->text = "Go";
    t->fontSize = 40;
    // Flattens position and texture coordinates of each corner into one list, so two meshes can be
    // compared exactly. Equal texture coordinates mean that both draw the same glyph images from
    // the atlas.
    auto quadsAt = [&](float scale) {
        UiMesh mesh;
        t->populateMesh(mesh, scale);
        std::vector<float> out;
        for (auto& q : mesh.quads)
            for (int i = 0; i < 4; ++i) out.insert(out.end(), {q.pos[i].x, q.pos[i].y, q.uv[i].x, q.uv[i].y});
        return out;
    };
    // At 40 units, scale 1000 asks for 40000 pixels per em, far past the limit of 256, so it
    // already gives the largest glyphs.
    const auto largest = quadsAt(1000), one = quadsAt(1);
    ASSERT_FALSE(largest.empty());
    EXPECT_EQ(quadsAt(1e30f), largest);
    EXPECT_EQ(quadsAt(std::numeric_limits<float>::max()), largest);
    // Infinity belongs with the unusable scales, while the largest finite float above still counts
    // as merely very large.
    for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(quadsAt(bad), one) << bad;
}

TEST(UiText, DamagedFontsNeitherCrashNorDrawGarbage) {
    // The test needs this system font as its sound starting point; if the file is absent the read
    // gives nothing and the size check below ends the test.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<unsigned char> good{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(good.size(), 1000u);
    engine::testing::Harness h;
    // The resource root is shared by the whole process, so the old one is kept and put back at the
    // end. The loop over the fonts uses checks that continue after a failure, which lets it reach
    // that line.
    std::filesystem::path oldRoot = Resources::root();
    std::filesystem::path dir = h.dataDir() / "assets";
    std::filesystem::create_directories(dir / "fonts");
    // Each table's offset pointing far outside the file, each table's length made huge, and cut files.
    std::vector<std::vector<unsigned char>> damaged;
    // The table count is a big-endian 16-bit number at bytes 4 and 5 of the font header.
    const int tables = good[4] << 8 | good[5];
    for (int t = 0; t < tables; ++t) {
        // The directory follows the 12 byte header with 16 bytes for each table, where byte 8
        // starts the offset and byte 12 the length. For table 2 the offset field is at 12 + 32 + 8
        // = 52.
        for (int field : {8, 12}) {
            auto bytes = good;
            std::size_t at = 12 + static_cast<std::size_t>(t) * 16 + static_cast<std::size_t>(field);
            // Writes 7f 7f 7f 00, a big-endian value of about 2.1 billion. It still fits a signed
            // 32-bit integer, so adding anything to it in that type is where overflow threatens.
            for (int k = 0; k < 4; ++k) bytes[at + static_cast<std::size_t>(k)] = k == 3 ? 0x00 : 0x7f;
            damaged.push_back(std::move(bytes));
        }
    }
    // An empty file, a bare header, a cut after 300 bytes, and a third of the font, where the
    // directory may be whole but points to data that is gone.
    for (std::size_t n : {std::size_t{0}, std::size_t{12}, std::size_t{300}, good.size() / 3})
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before any font is loaded from it.
        std::ofstream(dir / ("fonts/bad_" + std::to_string(i) + ".ttf"), std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged[i].data()), static_cast<std::streamsize>(damaged[i].size()));
    }
    Resources::setRoot(dir);
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        auto f = Font::load("fonts/bad_" + std::to_string(i));
        CharacterInfo info;
        for (char32_t ch : {U'H', U'g', U'\u00e9', U'\u4e2d'}) {
            // The result is ignored because damage may or may not hide a character; the advance
            // has to be a finite number in either case.
            f->getCharacterInfo(ch, info, 24);
            EXPECT_TRUE(std::isfinite(info.advance));
            const Font::Glyph& g = f->glyph(ch, 48, FontStyle::Normal);
            // Bounds the glyph image: at 48 pixels per em, a width beyond 512 would mean that
            // broken outline data had been believed.
            EXPECT_LE(g.box.width, 512);
        }
        EXPECT_TRUE(std::isfinite(f->lineHeight(20)));
        EXPECT_TRUE(std::isfinite(f->kerning('A', 'V', 20, FontStyle::Normal)));
    }
    Resources::setRoot(oldRoot);
}

// Quads 0 to 3 are back, front, mask and masked, in sibling order with the child after its parent;
// 4 and 5 are the letters of the higher canvas. Screen positions follow from half a pixel per unit
// around (270, 480): front is centred 200 units to the right, so its left edge is at 370 - 25 =
// 345.
TEST(UiDraw, DrawListHoldsQuadsInDrawingOrderInScreenPixels) {
    UiScene s;
    Image* back = s.image("back", {200, 100});
    back->color = Color::red();
    Image* front = s.image("front", {100, 100}, {200, 0});
    front->gameObject().addComponent<CanvasGroup>()->alpha = 0.5f;
    // A masked child outside its mask is clipped to the mask's pixels.
    Image* mask = s.image("mask", {100, 100}, {0, 600});
    mask->gameObject().addComponent<RectMask2D>();
    s.image("masked", {400, 100}, {0, 0}, &mask->gameObject());
    GameObject* top = s.h.scene().createObject("TopCanvas");
    top->addComponent<Canvas>()->sortingOrder = 2;
    GameObject* label = s.h.scene().createObject("label", &top->transform());
    label->addComponent<RectTransform>()->setSizeDelta({300, 80});
    auto* text = label->addComponent<Text>();
    text->text = "Hi";
    text->fontSize = 40;
    s.h.step();

    UiDrawList list;
    buildUiDrawList(s.h.scene(), list);
    // Guards the fixed indices used below; the exact count is checked after them.
    ASSERT_GE(list.quads.size(), 6u);
    const UiQuad& q0 = list.quads[0];
    EXPECT_EQ(q0.color, Color::red());
    EXPECT_EQ(q0.texture, nullptr);
    EXPECT_FALSE(q0.worldSpace);
    EXPECT_NEAR(q0.corners[0].x, 220, 1e-3);
    EXPECT_NEAR(q0.corners[0].y, 455, 1e-3);
    EXPECT_NEAR(q0.corners[2].x, 320, 1e-3);
    EXPECT_NEAR(q0.corners[2].y, 505, 1e-3);
    // The group's alpha is already multiplied into the colour of the quad, so drawing needs no
    // knowledge of groups.
    EXPECT_NEAR(list.quads[1].color.a, 0.5f, 1e-5);
    EXPECT_NEAR(list.quads[1].corners[0].x, 345, 1e-3);
    EXPECT_EQ(list.quads[2].clip.width, 0);  // the mask's own graphic is not clipped
    const UiQuad& masked = list.quads[3];
    // The mask is centred 600 units up, at pixel (270, 780), and is 50 pixels wide and high, so
    // the clip starts at (245, 755). The child's quad carries this clip although the child itself
    // is four times as wide.
    EXPECT_NEAR(masked.clip.x, 245, 1e-3);
    EXPECT_NEAR(masked.clip.y, 755, 1e-3);
    EXPECT_NEAR(masked.clip.width, 50, 1e-3);
    EXPECT_NEAR(masked.clip.height, 50, 1e-3);
    // The text's glyphs come last (higher canvas), textured from the font atlas.
    for (std::size_t i = 4; i < list.quads.size(); ++i) {
        EXPECT_NE(list.quads[i].texture, nullptr);
        EXPECT_EQ(list.quads[i].color, Color::white());
    }
    EXPECT_EQ(list.quads.size(), 6u);

    // A world-space canvas hands over world corners.
    GameObject* tip = s.h.scene().createObject("tip");
    tip->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    tip->transform().setPosition({1, 2, 3});
    tip->transform().setLocalScale(Vector3(0.01f));
    // The RectTransform fetched here came with the Canvas; it was not added separately.
    tip->getComponent<RectTransform>()->setSizeDelta({100, 50});
    tip->addComponent<Image>();
    // The list still holds the quads of the first build, which would otherwise be found at the
    // front.
    list.clear();
    buildUiDrawList(s.h.scene(), list);
    ASSERT_FALSE(list.quads.empty());
    const UiQuad& w = list.quads.front();  // world-space canvases draw first
    EXPECT_TRUE(w.worldSpace);
    // 100 x 50 units at scale 0.01 are 1 x 0.5 in the world, centred on (1, 2, 3): x runs from 0.5
    // to 1.5 and y starts at 1.75.
    EXPECT_NEAR(w.corners[0].x, 0.5f, 1e-5);
    EXPECT_NEAR(w.corners[0].y, 1.75f, 1e-5);
    EXPECT_NEAR(w.corners[2].x, 1.5f, 1e-5);
    EXPECT_NEAR(w.corners[2].z, 3, 1e-5);
}

}  // namespace
