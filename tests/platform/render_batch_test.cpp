#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Camera.h"
#include "platform/render/GlBackend.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDraw.h"
#include "tests/platform/ui_support.h"

using namespace engine;

namespace {

// Many copies of one cube and one material in a plane (one distance from the camera, so the sort keeps
// them together), a second material's spheres behind them, a cube of a copy of the first material among
// the cubes, and see-through cubes in front (never batched).
struct CrowdScene {
    engine::testing::Harness h{320, 240};
    std::shared_ptr<Material> red = Material::load("tests/render_red");

    MeshRenderer* add(const char* name, PrimitiveType shape, std::shared_ptr<Material> m, Vector3 pos, float turn,
                      float scale) {
        GameObject* g = h.scene().createObject(name);
        g->transform().setPosition(pos);
        g->transform().setRotation(glm::angleAxis(glm::radians(turn), math::normalized(Vector3(1, 2, 0.5f))));
        g->transform().setLocalScale(Vector3(scale));
        g->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(shape);
        auto* r = g->addComponent<MeshRenderer>();
        r->setSharedMaterial(std::move(m));
        return r;
    }

    CrowdScene() {
        GameObject* camObj = h.scene().createObject("cam");
        camObj->transform().setPosition({0, 0, -12});
        auto* cam = camObj->addComponent<Camera>();
        cam->backgroundColor = Color(0.1f, 0.1f, 0.2f, 1);
        GameObject* sun = h.scene().createObject("sun");
        sun->transform().setRotation(glm::angleAxis(glm::radians(40.0f), math::normalized(Vector3(1, 0.3f, 0))));
        sun->addComponent<Light>();
        for (int i = 0; i < 40; ++i) {
            float x = static_cast<float>(i % 8) - 3.5f, y = static_cast<float>(i / 8) - 2.0f;
            add("cube", PrimitiveType::Cube, red, {x * 1.1f, y * 1.1f, 0}, static_cast<float>(i) * 17.0f,
                0.4f + 0.01f * static_cast<float>(i));
        }
        auto blue = std::make_shared<Material>("standard");
        blue->setColor(Color(0.2f, 0.4f, 0.9f, 1));
        for (int i = 0; i < 5; ++i)
            add("ball", PrimitiveType::Sphere, blue, {static_cast<float>(i) * 1.5f - 3, 0.5f, 3}, 0, 1.5f);
        // Drawn after the 40 (same distance, listed later), so it ends their run rather than joining it.
        add("copy", PrimitiveType::Cube, red->clone(), {0, -3.3f, 0}, 10, 0.5f);
        auto glass = Material::load("tests/render_glass");
        for (int i = 0; i < 3; ++i)
            add("glass", PrimitiveType::Cube, glass, {static_cast<float>(i) - 1, 0, -2}, 30, 0.8f);
    }
};

GlBackend& gl() { return static_cast<GlBackend&>(Graphics::backend()); }

int worstDifference(const Texture& a, const Texture& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.data().size() && i < b.data().size(); ++i)
        worst = std::max(worst, std::abs(int(a.data()[i]) - int(b.data()[i])));
    return worst;
}

}  // namespace

// The same frame drawn with runs of repeated meshes instanced and drawn one command at a time: the
// same picture, and the draw calls the runs save.
TEST(RenderBatching, RepeatedMeshesDrawAsOneInstancedCallAndTheSamePicture) {
    engine::testing::OffscreenDrawing drawing;
    if (!drawing.ready()) GTEST_SKIP() << "no offscreen OpenGL here: " << drawing.error();
    CrowdScene s;
    ASSERT_TRUE(Material::load("tests/render_glass")->blends());
    s.h.step();

    gl().setBatching(false);
    auto plain = drawing.capture(s.h);
    DrawStats off = gl().lastFrameStats();
    gl().setBatching(true);
    auto batched = drawing.capture(s.h);
    DrawStats on = gl().lastFrameStats();
    ASSERT_TRUE(plain && batched);
    if (const char* dir = std::getenv("MINIGAMES_SCREENSHOT_DIR")) batched->savePng(std::string(dir) + "/render_batch.png");

    // 40 + 5 + 1 + 3 meshes, no UI.
    EXPECT_EQ(off.drawCalls, 49);
    EXPECT_EQ(off.instancedDraws, 0);
    EXPECT_EQ(off.materialChanges, 49);
    // The 40 cubes and the 5 balls as two instanced draws; the copy and the glass ones one each.
    EXPECT_EQ(on.drawCalls, 6);
    EXPECT_EQ(on.instancedDraws, 2);
    EXPECT_EQ(on.batchedInstances, 45);
    EXPECT_EQ(on.uiDrawCalls, 0);
    // Red, blue, the copy, then the glass material once for its three cubes.
    EXPECT_EQ(on.materialChanges, 4);
    EXPECT_LT(on.textureBinds, off.textureBinds);

    ASSERT_EQ(plain->width(), batched->width());
    ASSERT_EQ(plain->height(), batched->height());
    int worst = 0, lit = 0;
    const auto& a = plain->data();
    const auto& b = batched->data();
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    for (std::size_t i = 0; i < a.size(); i += 4) lit += a[i] > 150 && a[i + 2] < 100;
    EXPECT_LE(worst, 1) << "batched and unbatched pictures differ";
    EXPECT_GT(lit, 2000) << "the red cubes are in the picture";
}

// A run ends where the mesh, sub-mesh or material changes, and a lone command is drawn plainly.
TEST(RenderBatching, RunsBreakWhereTheMeshOrMaterialChanges) {
    engine::testing::OffscreenDrawing drawing;
    if (!drawing.ready()) GTEST_SKIP() << "no offscreen OpenGL here: " << drawing.error();
    CrowdScene s;
    s.h.step();
    // Every other cube turns into a sphere: no two neighbours share a mesh any more.
    int k = 0;
    for (Renderer* r : s.h.scene().system<RenderSystem>().renderers())
        if (r->gameObject().name() == "cube" && k++ % 2 == 1)
            r->gameObject().getComponent<MeshFilter>()->sharedMesh = Mesh::primitive(PrimitiveType::Sphere);
    ASSERT_TRUE(drawing.capture(s.h));
    DrawStats on = gl().lastFrameStats();
    EXPECT_EQ(on.instancedDraws, 1);  // only the balls
    EXPECT_EQ(on.batchedInstances, 5);
    EXPECT_EQ(on.drawCalls, 40 + 1 + 1 + 3);
}

// Plain-colour panels between labels: with batching they join the labels' text batch (the same picture),
// and a clip still ends a batch.
TEST(RenderBatching, PlainUiQuadsJoinTheTextAroundThem) {
    engine::testing::OffscreenDrawing drawing;
    if (!drawing.ready()) GTEST_SKIP() << "no offscreen OpenGL here: " << drawing.error();
    uitest::UiScene s;
    for (int i = 0; i < 6; ++i) {
        float y = 600.0f - 220.0f * static_cast<float>(i);
        Image* panel = s.image("panel", {700, 180}, {0, y});
        panel->color = Color(0.2f * static_cast<float>(i % 5), 0.5f, 0.8f, 0.7f);
        RectTransform* rt = s.rect("label", &panel->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
        auto* t = rt->gameObject().addComponent<Text>();
        t->text = "Level " + std::to_string(i + 1);
        t->fontSize = 70;
        t->alignment = TextAnchor::MiddleCenter;
    }
    s.h.step();
    gl().setBatching(false);
    auto plain = drawing.capture(s.h);
    DrawStats off = gl().lastFrameStats();
    gl().setBatching(true);
    auto batched = drawing.capture(s.h);
    DrawStats on = gl().lastFrameStats();
    ASSERT_TRUE(plain && batched);
    EXPECT_EQ(off.uiDrawCalls, 12);  // panel, label, panel, label...
    EXPECT_EQ(on.uiDrawCalls, 1);
    EXPECT_LE(worstDifference(*plain, *batched), 1) << "batched and unbatched pictures differ";
}

namespace {

// Signs in the world as the runner's bonus walls are: a world-space canvas scaled to 0.01, a coloured back
// and a big label; two overlap at one distance (which is farther, and so drawn first, follows the
// camera's sideways place), a third stands farther down the road.
struct SignScene {
    engine::testing::Harness h{320, 240};
    Camera* cam = nullptr;
    std::vector<Text*> titles;
    Text* behind = nullptr;

    SignScene() {
        GameObject* camObj = h.scene().createObject("cam");
        camObj->transform().setPosition({0.1f, 1, -6});
        cam = camObj->addComponent<Camera>();
        cam->backgroundColor = Color(0.2f, 0.3f, 0.2f, 1);
        const char* labels[] = {"+1", "x2", "-3", "-"};
        const Vector3 places[] = {{0, 1, 4}, {0.3f, 1.2f, 4}, {-1.5f, 1, 12}, {0, 1, -30}};
        for (int i = 0; i < 4; ++i) {
            GameObject* sign = h.scene().createObject("sign");
            sign->transform().setPosition(places[i]);
            sign->transform().setLocalScale(Vector3(0.01f));
            sign->addComponent<RectTransform>()->setSizeDelta({236, 246});
            sign->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
            GameObject* back = h.scene().createObject("back", &sign->transform());
            back->addComponent<RectTransform>()->setSizeDelta({236, 246});
            back->addComponent<Image>()->color = Color(0.42f, 0, 1, 1);
            GameObject* title = h.scene().createObject("title", &sign->transform());
            title->addComponent<RectTransform>()->setSizeDelta({236, 246});
            auto* t = title->addComponent<Text>();
            titles.push_back(t);
            t->text = labels[i];
            t->fontSize = 110;
            t->fontStyle = FontStyle::Bold;
            t->alignment = TextAnchor::MiddleCenter;
            t->horizontalOverflow = Text::HorizontalWrapMode::Overflow;
        }
        behind = titles.back();
    }

    // Every graphic builds its quads afresh, and a label behind the camera grows by a glyph, so that the
    // backend takes the whole list anew too.
    void forgetReuse() {
        for (const auto& e : h.scene().system<EventSystem>().graphicsInDrawOrder()) e.graphic->drawCache.valid = false;
        behind->text += "-";
    }
};

}  // namespace

// Labels on world canvases keep their quads while the camera moves less than changes a glyph size, and a
// frame drawn from kept quads (and kept vertices) is the frame drawn from fresh ones, pixel for pixel,
// also where the canvases' back-to-front order changed; a move that changes the glyph sizes rebuilds
// only the labels.
TEST(RenderBatching, WorldLabelsKeepTheirQuadsWhileTheCameraMoves) {
    engine::testing::OffscreenDrawing drawing;
    if (!drawing.ready()) GTEST_SKIP() << "no offscreen OpenGL here: " << drawing.error();
    SignScene s;
    s.h.step();
    ASSERT_TRUE(drawing.capture(s.h));
    ASSERT_EQ(lastUiDrawStats().graphics, 8);

    struct Move {
        const char* what;
        Vector3 camera;
        std::function<void(SignScene&)> change;
        int rebuilt;
        int uploaded;  // UI quads whose vertices go to the device; -1: all of them
    };
    auto relabel = [](const char* text) { return [text](SignScene& s) { s.titles[1]->text = text; }; };
    const Move moves[] = {
        {"still", {0.1f, 1, -6}, nullptr, 0, 0},
        {"a step", {0.102f, 1, -5.997f}, nullptr, 0, 0},
        // The overlapping pair swaps its drawing order, with every quad kept.
        {"sideways", {0.35f, 1, -6}, nullptr, 0, 0},
        // A label of as many glyphs sends only its own quads; one glyph more sends them all.
        {"relabelled", {0.35f, 1, -6}, relabel("x3"), 1, 2},
        {"longer label", {0.35f, 1, -6}, relabel("x33"), 1, -1},
        {"closer", {0.3f, 1.1f, -3}, nullptr, 3, 2 + 3 + 2},  // the labels only
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        s.cam->transform().setPosition(m.camera);
        if (m.change) m.change(s);
        auto kept = drawing.capture(s.h);
        EXPECT_EQ(lastUiDrawStats().rebuilt, m.rebuilt);
        // Kept quads keep their vertices in the backend.
        const int all = static_cast<int>(s.h.scene().system<RenderSystem>().buildFrame().ui.quads.size());
        EXPECT_EQ(gl().lastFrameStats().uiQuadsUploaded, m.uploaded < 0 ? all : m.uploaded);
        s.forgetReuse();
        auto fresh = drawing.capture(s.h);
        EXPECT_EQ(lastUiDrawStats().rebuilt, 8);
        EXPECT_GT(gl().lastFrameStats().uiQuadsUploaded, 8);
        ASSERT_TRUE(kept && fresh);
        EXPECT_EQ(worstDifference(*kept, *fresh), 0) << "kept and fresh quads draw differently";
        int purple = 0;
        for (std::size_t i = 0; i < kept->data().size(); i += 4)
            purple += kept->data()[i + 2] > 200 && kept->data()[i + 1] < 60;
        EXPECT_GT(purple, 300) << "the signs are in the picture";
    }
}
