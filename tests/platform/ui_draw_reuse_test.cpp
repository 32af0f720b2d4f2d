/*
 * Checks that building the UI's list of quads reuses what each graphic drew last time and rebuilds
 * just those a change affects. Each test sets up a scene, runs a frame so that layout is settled,
 * builds a list, makes a change, runs another frame and builds again. The lists are compared quad
 * by quad with one built after all reuse is discarded, and the builder's counters tell how many
 * graphics were rebuilt. These counters describe the latest build, so they must be read before
 * another one runs. The last test checks world-space corners against each graphic's own matrix.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDraw.h"
#include "tests/platform/ui_support.h"

using namespace engine;
using uitest::UiScene;

namespace {

// Compares exactly, with no tolerance, since reused quads should be the very same numbers. The
// lists' versions are left out because equal quads may come from separate builds.
bool sameQuads(const UiDrawList& a, const UiDrawList& b) {
    if (a.quads.size() != b.quads.size()) return false;
    for (std::size_t i = 0; i < a.quads.size(); ++i) {
        const UiQuad &p = a.quads[i], &q = b.quads[i];
        for (int k = 0; k < 4; ++k)
            if (p.corners[k] != q.corners[k] || p.uvs[k] != q.uvs[k]) return false;
        if (p.color != q.color || p.texture != q.texture || p.worldSpace != q.worldSpace ||
            p.canvasOrigin != q.canvasOrigin || !(p.clip == q.clip))
            return false;
    }
    return true;
}

// An overlay canvas with an image and a label, and a camera canvas with an image.
struct ReuseScene {
    // Must stay ahead of the image below, whose initializer already uses it.
    UiScene s;
    Image* back = s.image("back", {300, 120}, {0, 200});
    Text* label = nullptr;
    Camera* cam = nullptr;
    Image* onCamera = nullptr;

    ReuseScene() {
        RectTransform* rt = s.rect("label", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 100}, {0, -100});
        label = rt->gameObject().addComponent<Text>();
        label->text = "Score 10";
        label->fontSize = 40;
        GameObject* camObj = s.h.scene().createObject("cam");
        camObj->transform().setPosition({0, 0, -10});
        cam = camObj->addComponent<Camera>();
        GameObject* cc = s.h.scene().createObject("CamCanvas");
        auto* canvas = cc->addComponent<Canvas>();
        canvas->renderMode = RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = cam;
        GameObject* img = s.h.scene().createObject("onCamera", &cc->transform());
        img->addComponent<RectTransform>()->setSizeDelta({80, 80});
        onCamera = img->addComponent<Image>();
        onCamera->color = Color::green();
        // Runs one frame so that layout is done before a test builds its first list.
        s.h.step();
    }

    // Starts from an empty list each time, which the builder needs in order to give the list a
    // version other than 0.
    UiDrawList build() {
        UiDrawList list;
        buildUiDrawList(s.h.scene(), list);
        return list;
    }
    // The list built with every graphic's reuse forgotten.
    UiDrawList fresh() {
        // Clearing the flag makes each graphic draw anew in the build that follows. That build
        // also fills the stored quads again, so later builds can reuse them.
        for (const auto& e : s.events().graphicsInDrawOrder()) e.graphic->drawCache.valid = false;
        return build();
    }
};

}  // namespace

TEST(UiDrawReuse, AnIdleFrameReusesEveryGraphicsQuads) {
    ReuseScene r;
    UiDrawList first = r.build();
    ASSERT_EQ(lastUiDrawStats().graphics, 3);
    // The label alone takes several quads, one for each visible letter, so the total is above the
    // number of graphics.
    ASSERT_GT(first.quads.size(), 3u);
    r.s.h.step();
    UiDrawList again = r.build();
    EXPECT_EQ(lastUiDrawStats().graphics, 3);
    // A frame passed without a change, so all three graphics are drawn from what they kept.
    EXPECT_EQ(lastUiDrawStats().rebuilt, 0);
    EXPECT_TRUE(sameQuads(first, again));
    EXPECT_NE(first.version, 0u);
    // An unchanged version stands for an unchanged list, and 0 stands for no version at all.
    EXPECT_EQ(again.version, first.version);
    UiDrawList fresh = r.fresh();
    EXPECT_TRUE(sameQuads(fresh, again));
    EXPECT_NE(fresh.version, again.version);  // built anew: a version of its own
    // Into a list that holds quads already, the builder cannot vouch for the whole list.
    UiDrawList appended = r.build();
    buildUiDrawList(r.s.h.scene(), appended);
    EXPECT_EQ(appended.version, 0u);
}

// After each kind of change, the graphics it touches (and only they) build afresh, and the list is the
// one a build from scratch gives.
TEST(UiDrawReuse, EachKindOfChangeRebuildsWhatItTouches) {
    struct Case {
        const char* what;
        std::function<void(ReuseScene&)> change;
        // How many graphics must be built again. Switching one off needs none: it drops out and
        // the others keep their quads.
        int rebuilt;
        bool looksDifferent = true;
    };
    const std::vector<Case> cases = {
        {"text", [](ReuseScene& r) { r.label->text = "Score 11"; }, 1},
        {"font size", [](ReuseScene& r) { r.label->fontSize = 30; }, 1},
        {"colour", [](ReuseScene& r) { r.back->color = Color::blue(); }, 1},
        {"tint", [](ReuseScene& r) { r.label->tint = Color(1, 1, 1, 0.5f); }, 1},
        {"fill", [](ReuseScene& r) {
             // Both fields change before the frame runs, yet the image is counted once: the
             // counter is per graphic and not per change.
             r.back->type = Image::Type::Filled;
             r.back->setFillAmount(0.3f);
         }, 1},
        {"move", [](ReuseScene& r) { r.back->transform().setLocalPosition({10, 250, 0}); }, 1},
        {"resize", [](ReuseScene& r) { r.back->rectTransform()->setSizeDelta({200, 60}); }, 1},
        {"canvas group alpha", [](ReuseScene& r) {
             // The group sits on the label's own object, so its alpha reaches the label and
             // neither image.
             r.label->gameObject().addComponent<CanvasGroup>()->alpha = 0.4f;
         }, 1},
        {"enable", [](ReuseScene& r) { r.back->setEnabled(false); }, 0},
        // The camera canvas goes with its camera: rebuilt, to the same pixels.
        {"camera moves", [](ReuseScene& r) { r.cam->transform().setPosition({1, 0, -10}); }, 1, false},
        {"screen size", [](ReuseScene& r) { Screen::setSize(600, 900); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReuseScene r;
        UiDrawList before = r.build();
        c.change(r);
        r.s.h.step();
        UiDrawList after = r.build();
        // Read before fresh() below, which runs a build of its own and replaces the counters.
        EXPECT_EQ(lastUiDrawStats().rebuilt, c.rebuilt);
        EXPECT_EQ(!sameQuads(before, after), c.looksDifferent);
        // The version must change even where the quads come out equal, as in the camera case,
        // because a graphic was rebuilt.
        EXPECT_NE(after.version, before.version);
        EXPECT_TRUE(sameQuads(r.fresh(), after));
        // The screen size is shared by the whole process, so the case that changes it must not
        // affect the next scene.
        Screen::setSize(540, 960);
    }
}

// A graphic switched off and on again hands back the quads it had.
TEST(UiDrawReuse, AGraphicBackOnDrawsAsBefore) {
    ReuseScene r;
    UiDrawList before = r.build();
    r.label->gameObject().setActive(false);
    r.s.h.step();
    // A build while the label is off must lack its quads. It also must not discard what the label
    // kept, as the count of zero at the end requires.
    EXPECT_LT(r.build().quads.size(), before.quads.size());
    r.label->gameObject().setActive(true);
    r.s.h.step();
    EXPECT_TRUE(sameQuads(r.build(), before));
    EXPECT_EQ(lastUiDrawStats().rebuilt, 0);
}

// World canvases deep in a turned and scaled hierarchy: every corner is where the graphic's own world
// matrix puts it and every quad carries its canvas's world position, to the last bit (the list works the
// common ancestors out once per build).
TEST(UiDrawReuse, WorldCornersAreTheGraphicsWorldMatrixTimesTheirRect) {
    UiScene s;
    GameObject* camObj = s.h.scene().createObject("cam");
    camObj->transform().setPosition({0.3f, 1.7f, -9});
    camObj->addComponent<Camera>();
    GameObject* level = s.h.scene().createObject("level");
    level->transform().setPosition({1.25f, -0.5f, 3});
    // A tilted axis and uneven scale give a matrix in which turning and scaling mix, so combining
    // the ancestors in a wrong order would show in the corners.
    level->transform().setRotation(glm::angleAxis(0.37f, math::normalized(Vector3(0.2f, 1, 0.1f))));
    level->transform().setLocalScale({1.1f, 0.9f, 1.3f});
    std::vector<Image*> images;
    for (int w = 0; w < 3; ++w) {
        GameObject* wall = s.h.scene().createObject("wall", &level->transform());
        wall->transform().setLocalPosition({static_cast<float>(w) * 1.7f - 1, 0.3f, static_cast<float>(w) * 2.1f});
        wall->transform().setLocalRotation(glm::angleAxis(0.1f * static_cast<float>(w), Vector3(0, 0, 1)));
        GameObject* ui = s.h.scene().createObject("ui", &wall->transform());
        ui->transform().setLocalPosition({0.05f, 0.2f, -0.16f});
        // At this scale the canvas, 236 units wide, measures 2.36 before the scale of the objects
        // above it.
        ui->transform().setLocalScale(Vector3(0.01f));
        ui->addComponent<RectTransform>()->setSizeDelta({236, 246});
        ui->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
        for (int k = 0; k < 2; ++k) {
            GameObject* g = s.h.scene().createObject("back", &ui->transform());
            auto* rt = g->addComponent<RectTransform>();
            // The second image is 160 wide and shifted by 7, so the two on a canvas have different
            // first corners. The check below depends on that to tell their quads apart.
            rt->setSizeDelta({200.0f - 40.0f * static_cast<float>(k), 120});
            rt->setAnchoredPosition({7.0f * static_cast<float>(k), -3});
            images.push_back(g->addComponent<Image>());
        }
    }
    auto check = [&] {
        s.h.step();
        UiDrawList list;
        buildUiDrawList(s.h.scene(), list);
        std::size_t checked = 0;
        for (Image* img : images) {
            const Matrix4x4 m = img->transform().localToWorldMatrix();
            const math::Rect r = img->rectTransform()->rect();
            // Lower left, upper left, upper right, lower right: the same order as the corners of a
            // quad.
            const Vector2 local[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
            // Each image is a direct child of its canvas object, so the parent's position is the
            // canvas's.
            const Vector3 origin = img->transform().parent()->position();
            bool found = false;
            for (const UiQuad& q : list.quads) {
                // Finds the image's quad by its exact first corner, then the other three are
                // checked against the same matrix.
                if (!q.worldSpace || q.corners[0] != Vector3(m * Vector4(local[0], 0, 1))) continue;
                found = true;
                for (int i = 0; i < 4; ++i) EXPECT_EQ(q.corners[i], Vector3(m * Vector4(local[i], 0, 1)));
                EXPECT_EQ(q.canvasOrigin, origin);
            }
            checked += found;
        }
        // An image whose first corner is off would match no quad and be passed over in silence, so
        // all six must have been found.
        EXPECT_EQ(checked, images.size());
    };
    check();
    // Kept matrices follow a move of an ancestor, and of one canvas alone.
    level->transform().setPosition({1.5f, -0.25f, 3.5f});
    check();
    // There are two images per wall, so index 2 is the first on the second wall. Only that canvas
    // moves, while its ancestors and the other canvases stay put.
    images[2]->transform().parent()->setLocalPosition({0.5f, 0.1f, -0.2f});
    check();
}
