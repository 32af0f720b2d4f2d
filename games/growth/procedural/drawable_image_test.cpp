/*
 * Drives a DrawableImage with simulated pointer input and checks three results: which pixels are
 * painted, which world points are stored and which events reach the callback. The Drawing fixture
 * builds a fresh canvas for each test and records the events. Most tests press, move or tap at a
 * place given by screen(), step the harness so the input is processed, then count painted pixels.
 * The last test calls the pixel functions directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "games/growth/procedural/DrawableImage.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Texture.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace engine;
using XXLib::DrawableImage;

namespace {

// A 200 x 100 canvas in the middle of an overlay canvas scaled 0.5 screen pixels per unit: its local
// point (x, y) shows at screen (270 + x / 2, 480 + y / 2), and its pixel (100 + x, 50 + y) lies under it.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        XXLib::registerDrawableImageTypes();
        GameObject* root = h.scene().createObject("Canvas");
        root->addComponent<Canvas>();
        auto* scaler = root->addComponent<CanvasScaler>();
        scaler->referenceResolution = {1080, 1920};
        scaler->matchWidthOrHeight = 0;
        GameObject* g = h.scene().createObject("drawable", &root->transform());
        auto* rt = g->addComponent<RectTransform>();
        rt->setSizeDelta({200, 100});
        g->addComponent<Image>();
        canvas = g->addComponent<DrawableImage>();
        canvas->setCallback([this](int e) { events.push_back(e); });
        // The layout is brought up to date before the first step, so the canvas rectangle has its
        // final size and place when the component starts.
        Canvas::forceUpdateCanvases();
        h.step();
    }
    static Vector2 screen(float x, float y) { return {270 + x / 2, 480 + y / 2}; }
    // A cleared pixel is transparent, so alpha alone tells paint from background.
    bool painted(int x, int y) const { return canvas->drawable_texture->getPixel(x, y).a > 0.5f; }
    int paintedCount() const {
        int n = 0;
        for (int y = 0; y < canvas->height(); ++y)
            for (int x = 0; x < canvas->width(); ++x) n += painted(x, y);
        return n;
    }

    engine::testing::Harness h{540, 960};
    DrawableImage* canvas = nullptr;
    std::vector<int> events;
};

TEST_F(Drawing, CanvasOwnsATextureOfItsSizeClearedAtStart) {
    ASSERT_NE(canvas->drawable_texture, nullptr);
    EXPECT_EQ(canvas->width(), 200);
    EXPECT_EQ(canvas->height(), 100);
    EXPECT_EQ(paintedCount(), 0);
    EXPECT_EQ(DrawableImage::drawable.get(), canvas);
    EXPECT_EQ(canvas->gameObject().getComponent<Image>()->sprite, canvas->drawable_sprite);
}

TEST_F(Drawing, TapMarksOneSquareAndOnePoint) {
    h.tap(screen(0, 0));
    h.step();
    // The pen reaches 10 pixels each way from the centre pixel (100, 50), so columns 90 to 110 and
    // rows 40 to 60 are painted; the checks below probe two corners and the pixels just outside.
    EXPECT_EQ(paintedCount(), 21 * 21);
    EXPECT_TRUE(painted(90, 40));
    EXPECT_TRUE(painted(110, 60));
    EXPECT_FALSE(painted(111, 50));
    EXPECT_FALSE(painted(100, 39));
    ASSERT_EQ(canvas->getPoints().size(), 1u);
    EXPECT_NEAR(canvas->getPoints()[0].x, canvas->transform().position().x, 1e-3f);
    // One whole stroke reports 0 and then 1.
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
}

TEST_F(Drawing, HoldingStillRemarksTheSquareAndStoresAPointEachFrame) {
    h.tap(screen(20, 10), 4);
    h.step();
    EXPECT_EQ(paintedCount(), 21 * 21);
    const auto& pts = canvas->getPoints();
    // One point is stored for each of the four held frames, though the painted square does not
    // grow.
    ASSERT_EQ(pts.size(), 4u);
    for (const Vector3& p : pts) EXPECT_NEAR(glm::length(p - pts[0]), 0, 1e-4f);
}

TEST_F(Drawing, AFastDragLeavesNoGapAndPointsKeepTheirOrder) {
    h.press(screen(-50, 0));
    h.step();
    h.moveTo(screen(50, 0));
    h.step();
    h.release();
    h.step();
    for (int x = 40; x <= 160; ++x) EXPECT_TRUE(painted(x, 50)) << x;
    // The centres run from column 50 to 150, and the pen adds 10 at each end: columns 40 to 160,
    // 121 in all, by 21 rows. The gap is filled in pixels only, so just the two pointer positions
    // are stored as points.
    EXPECT_EQ(paintedCount(), 121 * 21);
    ASSERT_EQ(canvas->getPoints().size(), 2u);
    EXPECT_LT(canvas->getPoints()[0].x, canvas->getPoints()[1].x);
}

TEST_F(Drawing, ADragStartedOffTheCanvasDrawsNothing) {
    // Local y 150 is well above the canvas, whose top edge is at 50. The stroke stays ignored even
    // after the pointer moves over the canvas.
    h.press(screen(0, 150));
    h.step();
    h.moveTo(screen(0, 0));
    h.step(3);
    h.release();
    h.step();
    EXPECT_EQ(paintedCount(), 0);
    EXPECT_TRUE(canvas->getPoints().empty());
    EXPECT_TRUE(events.empty());
    // The next press on the canvas draws again.
    h.tap(screen(0, 0));
    h.step();
    EXPECT_EQ(paintedCount(), 21 * 21);
}

TEST_F(Drawing, AStrokeThatLeavesAndComesBackIsNotJoined) {
    h.press(screen(-60, 0));
    h.step();
    h.moveTo(screen(-60, 200));
    h.step();
    h.moveTo(screen(60, 0));
    h.step();
    h.release();
    h.step();
    // Two separate squares, around columns 40 and 160, with nothing at the centre between them.
    // The button stays down throughout, so the callback still sees a single stroke.
    EXPECT_EQ(paintedCount(), 2 * 21 * 21);
    EXPECT_FALSE(painted(100, 50));
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
}

TEST_F(Drawing, PenSquaresAreClippedAtTheEdgesWithoutWrapping) {
    struct Case {
        Vector2 local;
        int painted;
        Vector2 neverPainted;  // where a wrapped square would land
    };
    // In the first case the centre row is 95, so rows 85 to 99 remain, 15 of 21. A wrapped row 104
    // would show up as row 4, which is the pixel probed.
    const Case cases[] = {{{0, 45}, 21 * 15, {100, 4}},      // top rows beyond the texture are lost
                          {{0, -46}, 21 * 15, {100, 95}},    // bottom rows too
                          {{95, 0}, 15 * 21, {2, 51}},       // right columns do not run into the next row
                          {{-96, 0}, 15 * 21, {197, 49}}};   // nor left ones into the previous
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.local.x << ", " << c.local.y);
        // Clears the previous case's square, since the count covers the whole texture.
        canvas->ResetCanvas();
        h.tap(screen(c.local.x, c.local.y));
        h.step();
        EXPECT_EQ(paintedCount(), c.painted);
        EXPECT_FALSE(painted(static_cast<int>(c.neverPainted.x), static_cast<int>(c.neverPainted.y)));
    }
}

TEST_F(Drawing, PointsAreLiveAndResetClearsThem) {
    // The reference is taken before anything is drawn and must follow both the taps and the reset,
    // so ResetCanvas has to empty this same vector.
    std::vector<Vector3>& live = canvas->getPoints();
    h.tap(screen(0, 0));
    h.tap(screen(30, 0));
    h.step();
    EXPECT_EQ(live.size(), 2u);
    canvas->ResetCanvas();
    EXPECT_TRUE(live.empty());
    EXPECT_EQ(paintedCount(), 0);
}

TEST_F(Drawing, PixelStepsTakeOutOfRangeInputSafely) {
    // The marking functions write through cur_colors, so it is pointed at the texture's pixels by
    // hand, as no stroke has been made here.
    canvas->cur_colors = &canvas->drawable_texture->mutableData();
    canvas->MarkPixelsToColour({1e30f, -1e30f}, 10, Color::black());
    canvas->MarkPixelsToColour({NAN, 5}, 3, Color::black());  // truncated to column 0
    canvas->ColourBetween({10, 10}, {INFINITY, 10}, 2, Color::black());
    canvas->MarkPixelToChange(-1, 0, Color::black());
    canvas->MarkPixelToChange(0, 100, Color::black());
    canvas->ApplyMarkedPixelChanges();
    // Only the NaN call leaves paint: around column 0 and row 5 with reach 3, columns 0 to 3 and
    // rows 2 to 8 remain. The huge, infinite and out-of-range inputs add nothing.
    EXPECT_EQ(paintedCount(), 4 * 7);
    canvas->ResetCanvas();
    canvas->ColourPixels({199, 99}, 1, Color::black());
    // A 3 x 3 square at the last corner pixel keeps only its 2 x 2 part inside the texture.
    EXPECT_EQ(paintedCount(), 4);
    EXPECT_EQ(canvas->WorldToPixelCoordinates({canvas->transform().position().x, canvas->transform().position().y}),
              Vector2(100, 50));
}

}  // namespace
