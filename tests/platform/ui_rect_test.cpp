#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransformUtility.h"
#include "tests/platform/ui_support.h"

using namespace engine;
using uitest::UiScene;

namespace {

void expectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
void expectNear(Vector2 a, Vector2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(UiCanvasScaler, ScaleFactorMatchesWidthHeightOrALogBlend) {
    struct Case {
        Vector2 screen;
        float match;
        float scale;
    };
    const Case cases[] = {
        {{540, 960}, 0, 0.5f},        {{540, 960}, 1, 0.5f},       {{1080, 1080}, 0, 1.0f},
        {{1080, 1080}, 1, 0.5625f},   {{1080, 1080}, 0.5f, 0.75f}, {{2160, 1920}, 0.5f, std::sqrt(2.0f)},
        {{1080, 1080}, 7, 0.5625f},   // match clamped to 1
    };
    CanvasScaler s;
    s.referenceResolution = {1080, 1920};
    for (const auto& c : cases) {
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.computeScaleFactor(c.screen), c.scale, 1e-5) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
    // A reference of zero would divide by zero: the factor stays finite and positive.
    s.referenceResolution = {0, 0};
    float f = s.computeScaleFactor({540, 960});
    EXPECT_TRUE(std::isfinite(f) && f > 0);
    s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    s.scaleFactor = 2;
    EXPECT_EQ(s.computeScaleFactor({540, 960}), 2);
}

TEST(UiRectTransform, OverlayCanvasCoversTheScreenInCanvasUnits) {
    UiScene s;
    auto* rt = s.canvasObject->getComponent<RectTransform>();
    EXPECT_EQ(rt->rect(), (math::Rect{-540, -960, 1080, 1920}));
    EXPECT_EQ(s.canvas->scaleFactor(), 0.5f);
    auto c = rt->worldCorners();
    expectNear(c[0], {0, 0, 0});
    expectNear(c[2], {540, 960, 0});
    Screen::setSize(1080, 1080);
    Canvas::forceUpdateCanvases();
    EXPECT_EQ(rt->rect().size(), Vector2(1080, 1080));
    expectNear(rt->worldCorners()[2], {1080, 1080, 0});
}

TEST(UiRectTransform, CornersAndConversionsMatchHandComputedValues) {
    UiScene s;
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        math::Rect rect;          // local
        Vector3 bottomLeft, topRight;  // screen pixels
    };
    const Case cases[] = {
        // Bottom-left anchors: the canvas's lower-left corner is local (-540, -960).
        {"corner", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {10, 20}, {0, 0, 100, 100}, {5, 10, 0}, {55, 60, 0}},
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0}, {-100, -50, 200, 100},
         {220, 455, 0}, {320, 505, 0}},
        // Stretched over the canvas less 10/20 at the lower left and 30/40 at the upper right.
        {"stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -60}, {-10, -10}, {-520, -930, 1040, 1860},
         {5, 10, 0}, {525, 940, 0}},
        // Top-right pivot at the top-right anchor, 20 units in.
        {"top right", {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-20, -20}, {-200, -100, 200, 100}, {430, 900, 0},
         {530, 950, 0}},
        // Stretched across the top edge, 150 high, pivot on the top edge.
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 150}, {0, 0}, {-540, -150, 1080, 150}, {0, 885, 0},
         {540, 960, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = s.rect(c.name, nullptr, c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.anchoredPosition);
        EXPECT_EQ(rt->rect(), c.rect);
        auto corners = rt->worldCorners();
        expectNear(corners[0], c.bottomLeft);
        expectNear(corners[2], c.topRight);
        // The screen point a quarter of the way in maps back to the same local point.
        Vector2 screen = Vector2(c.bottomLeft) + (Vector2(c.topRight) - Vector2(c.bottomLeft)) * 0.25f;
        Vector2 local;
        ASSERT_TRUE(RectTransformUtility::screenPointToLocalPointInRectangle(*rt, screen, nullptr, local));
        expectNear(local, Vector2(c.rect.x, c.rect.y) + c.rect.size() * 0.25f);
        EXPECT_TRUE(RectTransformUtility::rectangleContainsScreenPoint(*rt, screen));
        EXPECT_FALSE(RectTransformUtility::rectangleContainsScreenPoint(*rt, Vector2(c.topRight) + Vector2(1)));
    }
}

TEST(UiRectTransform, OffsetsNestedPivotsAndEdges) {
    UiScene s;
    RectTransform* stretch = s.rect("stretch", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    stretch->setOffsetMin({10, 20});
    stretch->setOffsetMax({-30, -40});
    EXPECT_EQ(stretch->rect(), (math::Rect{-520, -930, 1040, 1860}));
    expectNear(stretch->sizeDelta(), {-40, -60});
    expectNear(stretch->anchoredPosition(), {-10, -10});
    expectNear(stretch->offsetMin(), {10, 20});
    expectNear(stretch->offsetMax(), {-30, -40});

    // Parent 400 x 200 with its top-right pivot at (100, 50) from the centre; child at its top middle.
    RectTransform* parent = s.rect("parent", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}, {400, 200}, {100, 50});
    RectTransform* child = s.rect("child", &parent->gameObject(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {50, 20}, {0, -10});
    expectNear(child->transform().localPosition(), {-200, -10, 0});
    auto c = child->worldCorners();
    expectNear(c[0], {207.5f, 490, 0});
    expectNear(c[2], {232.5f, 500, 0});

    child->setSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 80);
    EXPECT_EQ(child->rect().width, 80);
    child->setInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 10, 60);
    EXPECT_EQ(child->anchorMin().x, 0);
    EXPECT_EQ(child->anchorMax().x, 0);
    // Parent left edge is local x -400; the child spans 10..70 from it.
    auto cl = child->localCorners();
    Vector3 left = child->transform().localPosition() + cl[0];
    EXPECT_NEAR(left.x, -390, 1e-3);
    EXPECT_NEAR(child->rect().width, 60, 1e-4);
}

TEST(UiRectTransform, MovingTheTransformMovesTheAnchoredPosition) {
    UiScene s;
    RectTransform* rt = s.rect("r", nullptr, {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {10, 20});
    Transform& t = rt->transform();
    t.setLocalPosition(t.localPosition() + Vector3(5, -3, 7));
    expectNear(rt->anchoredPosition(), {15, 17});
    s.h.step();
    expectNear(rt->anchoredPosition(), {15, 17});
    EXPECT_EQ(t.localPosition().z, 7);
    // A new anchor keeps the anchored position, so the Transform follows the anchor.
    rt->setAnchorMin({1, 1});
    rt->setAnchorMax({1, 1});
    expectNear(t.localPosition(), {540 + 15, 960 + 17, 7});
    // Re-parenting keeping the world position reads the anchored position from the new parent.
    RectTransform* other = s.rect("other", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 10}, {100, 0});
    Vector3 world = t.position();
    t.setParent(&other->transform(), true);
    expectNear(t.position(), world);
    s.h.step();
    expectNear(t.position(), world);
    expectNear(rt->anchoredPosition(), {555 - 100 - 5, 977 - 5});
}

TEST(UiRectTransform, SceneFileOffsetsApplyAfterTheOtherFields) {
    engine::testing::Harness h(540, 960);
    ASSERT_TRUE(h.load("tests/ui_rects")) << h.loadError();
    h.step();
    auto* bar = h.component<RectTransform>("Canvas/bar");
    ASSERT_NE(bar, nullptr);
    // offsetMin/offsetMax with a pivot written after them in the file.
    EXPECT_EQ(bar->rect(), (math::Rect{-1040, -80, 1040, 100}));
    expectNear(bar->offsetMin(), {20, 30});
    expectNear(bar->offsetMax(), {-20, 130});
    auto c = bar->worldCorners();
    expectNear(c[0], {10, 15, 0});
    expectNear(c[2], {530, 65, 0});

    // A copy of a placed rect keeps its anchored position, moves included.
    auto* badge = h.component<RectTransform>("Canvas/bar/badge");
    ASSERT_NE(badge, nullptr);
    badge->transform().setLocalPosition(badge->transform().localPosition() + Vector3(3, 4, 0));
    GameObject* copy = instantiate(badge->gameObject(), &bar->transform());
    auto* rt = copy->getComponent<RectTransform>();
    expectNear(rt->anchoredPosition(), badge->anchoredPosition());
    expectNear(rt->transform().position(), badge->transform().position());
}

TEST(UiRectTransform, CameraConversions) {
    UiScene s;
    GameObject* camObj = s.h.scene().createObject("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform().setPosition({0, 0, -10});
    auto* cam = camObj->addComponent<Camera>();
    cam->fieldOfView = 60;
    const float pxPerUnit = 480.0f / (10.0f * std::tan(30.0f * math::Deg2Rad));  // at distance 10

    // World to the overlay canvas: the world origin is the screen centre, canvas-local (0, 0).
    auto* canvasRect = s.canvasObject->getComponent<RectTransform>();
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::worldToLocalPointInRectangle(*canvasRect, {0, 0, 0}, cam, local));
    expectNear(local, {0, 0});
    ASSERT_TRUE(RectTransformUtility::worldToLocalPointInRectangle(*canvasRect, {1, 0, 0}, nullptr, local));
    expectNear(local, {pxPerUnit * 2, 0}, 1e-2f);

    // A world-space canvas at the origin, 0.01 world units per canvas unit.
    GameObject* worldCanvas = s.h.scene().createObject("Tip");
    worldCanvas->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    auto* wrt = worldCanvas->getComponent<RectTransform>();
    wrt->setSizeDelta({200, 100});
    worldCanvas->transform().setLocalScale(Vector3(0.01f));
    Canvas::forceUpdateCanvases();
    ASSERT_TRUE(RectTransformUtility::screenPointToLocalPointInRectangle(*wrt, {270 + pxPerUnit, 480}, cam, local));
    expectNear(local, {100, 0}, 1e-2f);
    auto hits = s.events().raycastAll({270 + pxPerUnit * 0.5f, 480});
    EXPECT_TRUE(hits.empty());  // no graphic yet
    worldCanvas->addComponent<Image>();
    hits = s.events().raycastAll({270 + pxPerUnit * 0.5f, 480});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 10, 1e-3);
    expectNear(hits[0].worldPosition, {0.5f, 0, 0}, 1e-3f);

    // A canvas 10 units in front of the camera fills the view.
    GameObject* camCanvas = s.h.scene().createObject("CameraCanvas");
    auto* cc = camCanvas->addComponent<Canvas>();
    cc->renderMode = RenderMode::ScreenSpaceCamera;
    cc->worldCamera = Ref<Camera>(cam);
    cc->planeDistance = 10;
    auto* scaler = camCanvas->addComponent<CanvasScaler>();
    scaler->referenceResolution = {1080, 1920};
    Canvas::forceUpdateCanvases();
    auto* crt = camCanvas->getComponent<RectTransform>();
    expectNear(camCanvas->transform().position(), {0, 0, 0});
    ASSERT_TRUE(RectTransformUtility::screenPointToLocalPointInRectangle(*crt, {270, 960}, cam, local));
    expectNear(local, {0, 960}, 1e-2f);
    ASSERT_TRUE(RectTransformUtility::screenPointToLocalPointInRectangle(*crt, {540, 480}, cam, local));
    expectNear(local, {540, 0}, 1e-2f);
    expectNear(Vector3(RectTransformUtility::worldToScreenPoint(cam, crt->worldCorners()[2]), 0), {540, 960, 0}, 1e-2f);
}

}  // namespace

// The root canvas a rect keeps must follow every change that can move it: a new parent, a canvas added
// above or on the rect's own object, a canvas component destroyed, a whole canvas object destroyed.
TEST(UiRectTransform, RootCanvasFollowsTheHierarchy) {
    UiScene s;
    RectTransform* panel = s.rect("panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    RectTransform* label = s.rect("label", &panel->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    EXPECT_EQ(label->rootCanvas(), s.canvas);

    GameObject* other = s.h.scene().createObject("other");
    Canvas* otherCanvas = other->addComponent<Canvas>();
    panel->transform().setParent(&other->transform(), false);
    EXPECT_EQ(label->rootCanvas(), otherCanvas);
    EXPECT_EQ(panel->rootCanvas(), otherCanvas);

    // A canvas placed on the panel is not the root while one stands above it.
    Canvas* inner = panel->gameObject().addComponent<Canvas>();
    EXPECT_EQ(label->rootCanvas(), otherCanvas);
    EXPECT_FALSE(inner->isRootCanvas());
    EXPECT_EQ(inner->rootCanvas(), otherCanvas);

    // Out of every canvas but its own: the panel's canvas becomes the root.
    panel->transform().setParent(nullptr, false);
    EXPECT_EQ(label->rootCanvas(), inner);
    EXPECT_TRUE(inner->isRootCanvas());

    s.h.scene().destroyComponent(inner, true);
    EXPECT_EQ(label->rootCanvas(), nullptr);

    // A canvas added above later is seen at once.
    GameObject* top = s.h.scene().createObject("top");
    top->addComponent<RectTransform>();
    panel->transform().setParent(&top->transform(), false);
    EXPECT_EQ(label->rootCanvas(), nullptr);
    Canvas* topCanvas = top->addComponent<Canvas>();
    EXPECT_EQ(label->rootCanvas(), topCanvas);

    // Its object destroyed: the rects below go with it; the first canvas's rects are untouched.
    RectTransform* stay = s.rect("stay", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Ref<RectTransform> labelRef(label);
    destroyImmediate(top);
    EXPECT_FALSE(labelRef);
    EXPECT_EQ(stay->rootCanvas(), s.canvas);
}

// Copies made under plain transforms find their own canvases, and what was kept for the objects there
// before (and for objects gone since) does not leak into them.
TEST(UiRectTransform, CopiesFindTheirCanvasesUnderPlainTransforms) {
    UiScene s;
    Scene& scene = s.h.scene();
    GameObject* world = scene.createObject("world");
    GameObject* holder = scene.createObject("holder", &world->transform());
    // The source: a plain object carrying a world-space canvas with a label, kept inactive.
    GameObject* wall = scene.createObject("wall");
    wall->setActive(false);
    GameObject* ui = scene.createObject("ui", &wall->transform());
    ui->addComponent<RectTransform>();
    ui->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    GameObject* label = scene.createObject("label", &ui->transform());
    label->addComponent<RectTransform>();

    auto partsOf = [](GameObject* copy) {
        Transform* u = copy->transform().find("ui");
        Transform* l = copy->transform().find("ui/label");
        return std::pair{u ? u->gameObject().getComponent<Canvas>() : nullptr,
                         l ? l->gameObject().getComponent<RectTransform>() : nullptr};
    };
    std::vector<GameObject*> copies;
    for (int i = 0; i < 3; ++i) {
        GameObject* copy = instantiate(*wall, &holder->transform(), true);
        ASSERT_NE(copy, nullptr);
        copy->setActive(true);
        copies.push_back(copy);
        for (GameObject* c : copies) {
            auto [canvas, rect] = partsOf(c);
            ASSERT_NE(canvas, nullptr);
            ASSERT_NE(rect, nullptr);
            EXPECT_EQ(rect->rootCanvas(), canvas);
            EXPECT_TRUE(canvas->isRootCanvas());
        }
    }

    // A plain object under a screen canvas, read through, then freed: a copy made afterwards in a place
    // with no canvas above reads none there (not what was kept for the object gone).
    GameObject* mid = scene.createObject("mid", &s.canvasObject->transform());
    GameObject* leaf = scene.createObject("leaf", &mid->transform());
    EXPECT_EQ(leaf->addComponent<RectTransform>()->rootCanvas(), s.canvas);
    destroyImmediate(mid);
    s.h.step();
    GameObject* bare = scene.createObject("bare");
    bare->setActive(false);
    GameObject* bareLeaf = scene.createObject("leaf", &bare->transform());
    bareLeaf->addComponent<RectTransform>();
    for (int i = 0; i < 4; ++i) {
        GameObject* copy = instantiate(*bare, &holder->transform());
        ASSERT_NE(copy, nullptr);
        copy->setActive(true);
        Transform* l = copy->transform().find("leaf");
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->gameObject().getComponent<RectTransform>()->rootCanvas(), nullptr);
    }
    // The first copies kept their own canvases.
    EXPECT_EQ(partsOf(copies[0]).second->rootCanvas(), partsOf(copies[0]).first);
}

// A copy starts with the parent rects and root canvases its source kept, mapped into the copy, only where
// a lookup in the copy finds the same: each copy's answers, read before and after it wakes, equal fresh
// lookups once every kept answer is dropped. Copies sit where the source sits, under a screen canvas (whose
// canvas becomes the root of the copy's world canvases), without their canvases or a rect (filtered), and
// from a source under the screen canvas.
TEST(UiRectTransform, CopiesStartWithTheAnswersALookupWouldGive) {
    UiScene s;
    Scene& scene = s.h.scene();
    GameObject* holder = scene.createObject("holder");
    auto build = [&](Transform* parent) {
        GameObject* wall = scene.createObject("wall", parent);
        auto canvasOn = [&](GameObject* under, const char* name) {
            GameObject* ui = scene.createObject(name, &under->transform());
            ui->addComponent<RectTransform>();
            ui->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
            return ui;
        };
        GameObject* ui = canvasOn(wall, "ui");
        GameObject* label = scene.createObject("label", &ui->transform());
        label->addComponent<RectTransform>();
        scene.createObject("inner", &label->transform())->addComponent<RectTransform>();
        GameObject* side = scene.createObject("side", &wall->transform());
        GameObject* sideUi = canvasOn(side, "ui");
        scene.createObject("back", &sideUi->transform())->addComponent<RectTransform>();
        scene.createObject("loose", &side->transform())->addComponent<RectTransform>();
        return wall;
    };
    struct Answer {
        RectTransform* rect;
        Canvas* root;
        RectTransform* parent;
    };
    auto answers = [](GameObject* g) {
        std::vector<Answer> out;
        for (RectTransform* r : g->getComponentsInChildren<RectTransform>(true))
            out.push_back({r, r->rootCanvas(), r->parentRect()});
        return out;
    };
    auto expectFresh = [&](GameObject* copy, const char* what) {
        for (bool awake : {false, true}) {
            SCOPED_TRACE(::testing::Message() << what << (awake ? ", awake" : ", not awake"));
            if (awake) copy->setActive(true);
            std::vector<Answer> kept = answers(copy);
            ASSERT_FALSE(kept.empty());
            Transform::hierarchyChanged();
            for (const Answer& a : kept) {
                SCOPED_TRACE(a.rect->gameObject().name());
                EXPECT_EQ(a.root, a.rect->rootCanvas());
                EXPECT_EQ(a.parent, a.rect->parentRect());
            }
        }
    };

    GameObject* wall = build(&holder->transform());
    GameObject* onCanvas = build(&s.canvasObject->transform());
    answers(wall);
    answers(onCanvas);
    wall->setActive(false);
    onCanvas->setActive(false);
    {
        GameObject* copy = instantiate(*wall, &holder->transform(), true);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->transform().find("ui/label")->gameObject().getComponent<RectTransform>()->rootCanvas(),
                  copy->transform().find("ui")->gameObject().getComponent<Canvas>());
        expectFresh(copy, "beside the source");
    }
    {
        answers(wall);
        GameObject* copy = instantiate(*wall, &s.canvasObject->transform(), false);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->transform().find("ui/label")->gameObject().getComponent<RectTransform>()->rootCanvas(),
                  s.canvas);
        expectFresh(copy, "under the screen canvas");
    }
    {
        answers(wall);
        GameObject* copy = scene.clone(*wall, &holder->transform(), false,
                                       [](const Component& c) { return !dynamic_cast<const Canvas*>(&c); });
        ASSERT_NE(copy, nullptr);
        expectFresh(copy, "without its canvases");
    }
    {
        answers(wall);
        Transform* ui = wall->transform().find("ui");
        RectTransform* uiRect = ui->gameObject().getComponent<RectTransform>();
        GameObject* copy = scene.clone(*wall, &holder->transform(), false,
                                       [uiRect](const Component& c) { return &c != uiRect; });
        ASSERT_NE(copy, nullptr);
        expectFresh(copy, "without one rect");
    }
    {
        answers(onCanvas);
        GameObject* copy = instantiate(*onCanvas, &s.canvasObject->transform(), false);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->transform().find("side/loose")->gameObject().getComponent<RectTransform>()->rootCanvas(),
                  s.canvas);
        expectFresh(copy, "from under the screen canvas");
    }
}

// The parent rect (and the size read from it) follows a rect added to or taken from the parent object,
// a move to another parent, and a parent rect destroyed with its object.
TEST(UiRectTransform, ParentRectFollowsItsComponentsAndTheHierarchy) {
    UiScene s;
    GameObject* holder = s.h.scene().createObject("holder", &s.canvasObject->transform());
    GameObject* child = s.h.scene().createObject("child", &holder->transform());
    auto* rt = child->addComponent<RectTransform>();
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({1, 1});
    rt->setSizeDelta({0, 0});
    EXPECT_EQ(rt->parentRect(), nullptr);
    EXPECT_EQ(rt->parentSize(), Vector2(0));

    auto* holderRect = holder->addComponent<RectTransform>();
    holderRect->setSizeDelta({40, 30});
    EXPECT_EQ(rt->parentRect(), holderRect);
    expectNear(rt->rect().size(), {40, 30});

    s.h.scene().destroyComponent(holderRect, true);
    EXPECT_EQ(rt->parentRect(), nullptr);

    RectTransform* panel = s.rect("panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {0, 0});
    child->transform().setParent(&panel->transform(), false);
    EXPECT_EQ(rt->parentRect(), panel);
    expectNear(rt->rect().size(), {200, 100});

    // Destroyed with its object while the child moves out first: the child reads no parent rect.
    GameObject* box = s.h.scene().createObject("box", &s.canvasObject->transform());
    auto* boxRect = box->addComponent<RectTransform>();
    child->transform().setParent(&box->transform(), false);
    EXPECT_EQ(rt->parentRect(), boxRect);
    child->transform().setParent(&holder->transform(), false);
    destroyImmediate(box);
    s.h.step();
    EXPECT_EQ(rt->parentRect(), nullptr);
    EXPECT_EQ(rt->rootCanvas(), s.canvas);
}

// Rects that leave (their objects destroyed or deactivated) have the root canvas that stays laid out
// again, found through rects and plain transforms; a canvas going with them marks nothing that stays.
TEST(UiRectTransform, RectsLeavingMarkTheCanvasThatStays) {
    struct Case {
        const char* name;
        // Builds under the scene; returns the object to remove and the canvas expected to be marked.
        std::function<std::pair<GameObject*, Canvas*>(UiScene&)> build;
        bool deactivate;
    };
    auto plain = [](UiScene& s, const char* name, GameObject* parent) {
        return s.h.scene().createObject(name, parent ? &parent->transform() : nullptr);
    };
    const std::vector<Case> cases = {
        {"a panel under the canvas",
         [](UiScene& s) -> std::pair<GameObject*, Canvas*> {
             RectTransform* panel = s.rect("panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
             s.image("label", {10, 10}, {0, 0}, &panel->gameObject());
             return {&panel->gameObject(), s.canvas};
         },
         false},
        {"the same panel deactivated",
         [](UiScene& s) -> std::pair<GameObject*, Canvas*> {
             RectTransform* panel = s.rect("panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
             s.image("label", {10, 10}, {0, 0}, &panel->gameObject());
             return {&panel->gameObject(), s.canvas};
         },
         true},
        {"rects below plain transforms under the canvas",
         [plain](UiScene& s) -> std::pair<GameObject*, Canvas*> {
             GameObject* holder = plain(s, "holder", s.canvasObject);
             GameObject* inner = plain(s, "inner", holder);
             s.image("a", {10, 10}, {0, 0}, inner);
             s.image("b", {10, 10}, {0, 0}, holder);
             return {holder, s.canvas};
         },
         false},
        {"a nested canvas with its rects under the canvas",
         [](UiScene& s) -> std::pair<GameObject*, Canvas*> {
             RectTransform* sub = s.rect("sub", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
             sub->gameObject().addComponent<Canvas>();
             s.image("label", {10, 10}, {0, 0}, &sub->gameObject());
             return {&sub->gameObject(), s.canvas};
         },
         false},
        {"a tree with its own world canvas and none above",
         [plain](UiScene& s) -> std::pair<GameObject*, Canvas*> {
             GameObject* tree = plain(s, "tree", nullptr);
             GameObject* sign = plain(s, "sign", tree);
             sign->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
             s.image("label", {10, 10}, {0, 0}, sign);
             return {tree, nullptr};
         },
         false},
        {"plain transforms between a root canvas under a plain root and the rects",
         [plain](UiScene& s) -> std::pair<GameObject*, Canvas*> {
             GameObject* world = plain(s, "world", nullptr);
             GameObject* board = plain(s, "board", world);
             Canvas* canvas = board->addComponent<Canvas>();
             canvas->renderMode = RenderMode::WorldSpace;
             GameObject* row = plain(s, "row", board);
             GameObject* cell = plain(s, "cell", row);
             s.image("label", {10, 10}, {0, 0}, cell);
             return {row, canvas};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiScene s;
        GameObject* otherObject = s.h.scene().createObject("other");
        Canvas* other = otherObject->addComponent<Canvas>();
        s.image("otherLabel", {10, 10}, {0, 0}, otherObject);
        auto [target, marked] = c.build(s);
        std::vector<Canvas*> going;
        for (Canvas* k : target->getComponentsInChildren<Canvas>()) going.push_back(k);
        s.h.step();
        std::vector<Canvas*> canvases = {s.canvas, other};
        if (marked && marked != s.canvas) canvases.push_back(marked);
        for (Canvas* k : canvases) ASSERT_FALSE(k->layoutPending());
        if (c.deactivate) target->setActive(false);
        else destroyImmediate(target);
        for (Canvas* k : canvases) EXPECT_EQ(k->layoutPending(), k == marked);
        // Canvases that went are out of the event system's lists.
        for (Canvas* k : s.events().rootCanvasesInDrawOrder())
            EXPECT_EQ(std::count(going.begin(), going.end(), k), 0);
        s.h.step();
    }
}
