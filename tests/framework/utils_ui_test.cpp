/*
 * Checks the UI helpers in Utils and the colour tweens of Actions against a small live scene. The
 * fixture builds a camera, a scaled canvas and a label anew for each test and runs one frame
 * before the test body. The tests then move the pointer, call the static helpers or start tweens,
 * and compare positions, widths and colours. Two units are in play: screen pixels for the pointer
 * and canvas units for sizes, with one pixel equal to two units.
 */
#include <gtest/gtest.h>

#include "framework/helpers/Utils.h"
#include "framework/ui/Actions.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// A 540 x 960 screen with an overlay "Canvas" scaled from 1080 x 1920 (0.5 pixels per unit), a label
// of 200 x 100 units in its middle, and a main camera at the origin looking along +z.
class UtilsUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* cam = h.scene().createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->addComponent<Camera>();
        root = h.scene().createObject("Canvas");
        root->addComponent<RectTransform>();
        auto* scaler = root->addComponent<CanvasScaler>();
        scaler->referenceResolution = {1080, 1920};
        canvas = root->addComponent<Canvas>();
        GameObject* l = h.scene().createObject("label", &root->transform());
        auto* rect = l->addComponent<RectTransform>();
        rect->setSizeDelta({200, 100});
        label = l->addComponent<Text>();
        label->text = "Level 1";
        h.step();
    }
    engine::testing::Harness h;
    // These point into the harness's scene, which holds the objects; root and canvas are stale
    // once a test destroys root.
    GameObject* root = nullptr;
    Canvas* canvas = nullptr;
    Text* label = nullptr;
};

}  // namespace

TEST_F(UtilsUiTest, CanvasIsCachedAndFoundAgainAfterItIsDestroyed) {
    EXPECT_EQ(Utils::getCanvas(), canvas);
    // The first lookup has already returned this canvas, so a kept pointer would now dangle. The
    // lookup must notice the loss and give null, then pick up a canvas created later.
    destroyImmediate(root);
    EXPECT_EQ(Utils::getCanvas(), nullptr);
    GameObject* again = h.scene().createObject("Canvas");
    auto* second = again->addComponent<Canvas>();
    EXPECT_EQ(Utils::getCanvas(), second);
}

TEST_F(UtilsUiTest, PointerOverUiOnlyOverATarget) {
    // The label's 200 x 100 units cover 100 x 50 pixels around (270, 480), so this is its centre,
    // while (10, 10) lies far outside it.
    h.moveTo({270, 480});
    h.step();
    EXPECT_TRUE(Utils::isPointerOverUI());
    h.moveTo({10, 10});
    h.step();
    EXPECT_FALSE(Utils::isPointerOverUI());
    // Back at the position that counted as UI before, so the flag alone makes the difference.
    label->raycastTarget = false;
    h.moveTo({270, 480});
    h.step();
    EXPECT_FALSE(Utils::isPointerOverUI());
}

TEST_F(UtilsUiTest, ScreenPointsBecomeCanvasUnitsOnAnOverlayCanvas) {
    auto* rect = root->getComponent<RectTransform>();
    // Local points are measured from the canvas centre: (370, 480) is 100 pixels right of (270,
    // 480), and 100 / 0.5 gives 200 units.
    struct Case {
        Vector2 screen, local;
    } cases[] = {{{270, 480}, {0, 0}}, {{540, 960}, {540, 960}}, {{0, 0}, {-540, -960}}, {{370, 480}, {200, 0}}};
    for (const auto& c : cases) {
        Vector2 got = Utils::ScreenPtToRectPoint(c.screen, rect);
        EXPECT_NEAR(got.x, c.local.x, 1e-3f) << c.screen.x << "," << c.screen.y;
        EXPECT_NEAR(got.y, c.local.y, 1e-3f) << c.screen.x << "," << c.screen.y;
    }
    // A point straight ahead of the camera projects to the middle of the screen, which is the
    // canvas origin.
    Vector3 centre = Utils::worldPositionToRectTransformPosition({0, 0, 10});
    EXPECT_NEAR(centre.x, 0, 1e-2f);
    EXPECT_NEAR(centre.y, 0, 1e-2f);
    EXPECT_EQ(centre.z, 0);
}

TEST_F(UtilsUiTest, CanvasGeometry) {
    EXPECT_FLOAT_EQ(Utils::getCanvasScale(), 0.5f);
    math::Rect r = Utils::getCanvasRect();
    EXPECT_NEAR(r.x, -540, 1e-3f);
    EXPECT_NEAR(r.height, 1920, 1e-3f);
    EXPECT_EQ(Utils::getScreenRect(), r);
    math::Rect c = Utils::getControlRect(label->gameObject().getComponent<RectTransform>());
    EXPECT_EQ(c, (math::Rect{-100, -50, 200, 100}));
    // The first two arguments are the centre, the last two the size: 10 - 4 / 2 = 8 and 20 - 6 / 2
    // = 17.
    EXPECT_EQ(Utils::makeRect(10, 20, 4, 6), (math::Rect{8, 17, 4, 6}));
    for (int i = 0; i < 50; ++i) {
        Vector3 p = Utils::randomPositionInRect(Utils::makeRect(10, 20, 4, 6));
        EXPECT_TRUE(p.x >= 8 && p.x <= 12 && p.y >= 17 && p.y <= 23 && p.z == 0);
    }
}

TEST_F(UtilsUiTest, LabelWidthIsTheSumOfItsAdvances) {
    int a = Utils::CalculateLengthOfText("a", label), b = Utils::CalculateLengthOfText("b", label);
    EXPECT_GT(a, 0);
    EXPECT_EQ(Utils::CalculateLengthOfText("abab", label), 2 * (a + b));
    EXPECT_EQ(Utils::CalculateLengthOfText("", label), 0);
    label->fontSize = 28;
    EXPECT_GT(Utils::CalculateLengthOfText("a", label), a);
    Utils::FitLableWith(label);
    // Text was measured again after fontSize changed, so both sides of this comparison use size
    // 28.
    EXPECT_NEAR(label->gameObject().getComponent<RectTransform>()->rect().width,
                Utils::CalculateLengthOfText("Level 1", label), 1e-3f);
}

namespace {
// A label kind derived from Text: collected by colour tweens but not coloured.
class FancyText : public Text {};
}  // namespace

TEST_F(UtilsUiTest, AlphaTweenFadesLabelsToTheirOwnOpacityAndSkipsDerivedKinds) {
    registerType<FancyText>("FancyText").base<Text>();
    label->color = {1, 1, 1, 0.5f};
    // A child of the label, so that a tween started on the label reaches it too.
    GameObject* fancyObj = h.scene().createObject("fancy", &label->transform());
    fancyObj->addComponent<RectTransform>();
    auto* fancy = fancyObj->addComponent<FancyText>();
    fancy->color = {0, 0, 1, 1};
    auto* fade = label->gameObject().addComponent<Actions>();
    fade->type = Actions::enType::AlphaTo;
    fade->alphaFrom = 0;
    fade->alphaTo = 1;
    fade->duration = 0.25f;
    fade->runAction();
    ASSERT_EQ(fade->_colorableControls.size(), 2u);
    // The start value is applied by runAction itself, before a frame has passed.
    EXPECT_FLOAT_EQ(label->color.a, 0);
    // 30 frames are 0.5 s, twice the tween's duration. Its end value 1 stands for the label's own
    // opacity, so alpha returns to 0.5 and not to 1.
    h.step(30);
    EXPECT_EQ(label->color, Color(1, 1, 1, 0.5f));
    EXPECT_EQ(fancy->color, Color(0, 0, 1, 1)) << "a derived kind is left alone";

    auto* tint = label->gameObject().addComponent<Actions>();
    tint->type = Actions::enType::ColorTo;
    tint->dontAffactChildren = true;
    tint->colorFrom = {1, 0, 0, 1};
    tint->colorTo = {0, 1, 0, 1};
    tint->runAction();
    EXPECT_EQ(tint->_colorableControls.size(), 1u) << "the object itself only";
    EXPECT_EQ(label->color, Color(1, 0, 0, 1));
}
