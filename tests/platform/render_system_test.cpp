/*
 * Checks what the render system hands to its backend, without a graphics device: NullFrames
 * installs a null backend that keeps the last frame, and the tests read the passes, commands and
 * vertices from it. Frames come either from stepping the harness with rendering enabled or from
 * calling render() on the system directly. The backend, the UI provider and the current render
 * settings are shared beyond a single test, so what a test changes there is put back before it
 * ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// Puts a null backend in force for one test and reads what it was handed.
struct NullFrames {
    NullBackend* backend;
    // Optional, because the replaced provider may itself be an empty function: a set value means
    // there is something to put back, even if that is an empty one.
    std::optional<std::function<void(UiDrawList&)>> ui;  // the provider to put back
    NullFrames() {
        auto b = std::make_unique<NullBackend>();
        // The pointer is taken before the move empties b. Graphics owns the backend from then on,
        // so this pointer is good until the destructor replaces the backend.
        backend = b.get();
        Graphics::setBackend(std::move(b));
    }
    ~NullFrames() {
        Graphics::setBackend(nullptr);
        if (ui) RenderSystem::setUiDrawListProvider(*ui);
    }
    const RenderFrame& last() const { return backend->lastFrame(); }
};

// Adds a cube with its own object to the harness scene. The returned renderer belongs to that
// object and dies with it.
MeshRenderer* box(engine::testing::Harness& h, const char* name, const Vector3& pos, const char* material = "tests/render_red") {
    GameObject* g = h.scene().createObject(name);
    g->transform().setPosition(pos);
    g->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
    auto* r = g->addComponent<MeshRenderer>();
    r->setSharedMaterial(Material::load(material));
    return r;
}

}  // namespace

TEST(RenderSystemFrames, WhatEachCameraIsHanded) {
    engine::testing::Harness h;
    NullFrames frames;
    ASSERT_TRUE(h.load("tests/render_scene")) << h.loadError();
    h.step(2);  // the sparks have particles by now
    h.engine().setRenderEnabled(true);
    h.step();
    const RenderFrame& f = frames.last();
    // Three steps have run by now, but the first two came before rendering was enabled, so the
    // backend has seen one frame.
    EXPECT_EQ(frames.backend->frames(), 1);
    EXPECT_EQ(f.width, 540);
    EXPECT_EQ(f.height, 960);
    ASSERT_EQ(f.passes.size(), 1u);
    EXPECT_TRUE(f.hasLight);
    auto* sun = h.find("sun");
    // The dot product of two unit vectors is 1 when they point the same way.
    EXPECT_NEAR(glm::dot(f.lightDirection, sun->transform().forward()), 1.0f, 1e-5f);
    EXPECT_NEAR(f.ambient.r, 0.35f, 1e-5f);
    const CameraPass& p = f.passes[0];
    // Floor, four shapes, the glass, the line and the sparks.
    EXPECT_EQ(p.commands.size(), 8u);
    // Opaque first (near to far), then the transparent queue.
    for (std::size_t i = 1; i < p.commands.size(); ++i) {
        // Queues must never go down along the list, and distance is compared only between
        // neighbours in the same queue. Below 2500 the nearer one comes first, so that it can hide
        // what lies behind it; from 2500 on the farther one comes first, as blending needs.
        EXPECT_LE(p.commands[i - 1].queue, p.commands[i].queue);
        if (p.commands[i].queue != p.commands[i - 1].queue) continue;
        if (p.commands[i].queue < 2500) {
            EXPECT_LE(p.commands[i - 1].distance, p.commands[i].distance);
        } else {
            EXPECT_GE(p.commands[i - 1].distance, p.commands[i].distance);
        }
    }
    EXPECT_EQ(p.commands.back().queue, 3000);

    // Rendering off: nothing is drawn.
    h.engine().setRenderEnabled(false);
    h.step();
    EXPECT_EQ(frames.backend->frames(), 1);
}

TEST(RenderSystemFrames, DisabledLayersAndMissingMaterials) {
    engine::testing::Harness h;
    NullFrames frames;
    GameObject* camObj = h.scene().createObject("cam");
    camObj->transform().setPosition({0, 0, -10});
    auto* cam = camObj->addComponent<Camera>();
    auto* a = box(h, "a", {0, 0, 0});
    auto* b = box(h, "b", {2, 0, 0});
    auto* c = box(h, "c", {-2, 0, 0});
    auto& sys = h.scene().system<RenderSystem>();
    // Returns -1 when no camera made a pass and 0 when a pass exists but holds no commands, so a
    // disabled camera can be told from one that sees nothing.
    auto count = [&] {
        sys.render();
        return frames.last().passes.empty() ? -1 : static_cast<int>(frames.last().passes[0].commands.size());
    };
    EXPECT_EQ(count(), 3);
    a->setEnabled(false);
    EXPECT_EQ(count(), 2);
    b->gameObject().setActive(false);
    EXPECT_EQ(count(), 1);
    c->gameObject().setLayer(5);
    // Clears bit 5 and leaves the other layers visible. With a disabled and b inactive, c was the
    // last one drawn, so the count falls to 0 while the pass remains.
    cam->cullingMask = ~(1u << 5);
    EXPECT_EQ(count(), 0);
    cam->cullingMask = 0xFFFFFFFFu;
    c->setSharedMaterials({});  // drawn with the default material
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(frames.last().passes[0].commands[0].material, Material::defaultMaterial());
    destroyImmediate(&c->gameObject());
    EXPECT_EQ(count(), 0);
    // b is still inactive and c is destroyed, so a alone comes back.
    a->setEnabled(true);
    EXPECT_EQ(count(), 1);
    cam->setEnabled(false);
    EXPECT_EQ(count(), -1);
}

TEST(RenderSystemFrames, UiProviderFillsEachFrame) {
    engine::testing::Harness h;
    NullFrames frames;
    int calls = 0;
    // The call returns the provider it replaces, which NullFrames restores at the end. The new one
    // refers to the local counter, so it must not stay installed after the test.
    frames.ui = RenderSystem::setUiDrawListProvider([&](UiDrawList& list) {
        ++calls;
        UiQuad q;
        q.corners[0] = {0, 0, 0};
        q.corners[1] = {0, 10, 0};
        q.corners[2] = {10, 10, 0};
        q.corners[3] = {10, 0, 0};
        list.quads.push_back(q);
    });
    // This scene has no camera and no renderer, so the test asks for the render system itself
    // before the frames run.
    h.scene().system<RenderSystem>();
    h.engine().setRenderEnabled(true);
    h.step(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(frames.last().ui.quads.size(), 1u);  // a fresh list each frame
}

TEST(RenderSystemFrames, SceneSettingsComponentSetsFogAndAmbient) {
    engine::testing::Harness h;
    {
        GameObject* g = h.scene().createObject("settings");
        // The component has already awakened inside addComponent when this assignment runs, so the
        // current settings do not pick it up.
        g->addComponent<RenderSettings>()->fog = true;
        EXPECT_FALSE(RenderSettings::current().fog);  // copied when it awakes, so set fields before that
        destroyImmediate(g);
    }
    // These settings are global. The reset below keeps the fog from leaking into later tests.
    RenderSettings::current().fog = true;
    RenderSettings::current().fogColor = Color::red();
    NullFrames frames;
    h.scene().system<RenderSystem>().render();
    EXPECT_TRUE(frames.last().fog);
    EXPECT_EQ(frames.last().fogColor, Color::red());
    RenderSettings::reset();
    EXPECT_FALSE(RenderSettings::current().fog);
}

TEST(LineAndTrail, StripsBoundsAndTrailPoints) {
    engine::testing::Harness h;
    NullFrames frames;
    GameObject* camObj = h.scene().createObject("cam");
    camObj->transform().setPosition({0, 0, -10});
    camObj->addComponent<Camera>();

    GameObject* lg = h.scene().createObject("line");
    lg->transform().setPosition({0, 5, 0});
    auto* line = lg->addComponent<LineRenderer>();
    line->setPositionCount(2);
    line->setPosition(0, {-1, 0, 0});
    line->setPosition(1, {1, 0, 0});
    line->setPosition(5, {9, 9, 9});  // out of range: ignored
    EXPECT_EQ(line->getPosition(5), Vector3(0));
    // In world space the points are taken as they are, so the object's height of 5 does not count.
    // With useWorldSpace off the same points move with the object and the centre rises to (0, 5,
    // 0).
    EXPECT_EQ(line->bounds().center, Vector3(0, 0, 0));
    line->useWorldSpace = false;
    EXPECT_EQ(line->bounds().center, Vector3(0, 5, 0));
    line->startWidth = line->endWidth = 0.5f;
    h.scene().system<RenderSystem>().render();
    // This refers into the backend's last frame, so it has to be read before anything renders
    // again.
    const CameraPass& p = frames.last().passes[0];
    ASSERT_EQ(p.commands.size(), 1u);
    // Two points make one segment: a quad of four vertices, drawn as two triangles with six
    // indices.
    EXPECT_EQ(p.commands[0].indexCount, 6u);
    ASSERT_EQ(p.vertices.size(), 4u);
    // 0.5 wide around the line at y = 5, across the line and across the view toward the camera.
    Vector3 across = p.vertices[0].position - p.vertices[1].position;
    EXPECT_NEAR(glm::length(across), 0.5f, 1e-4f);
    // The first two vertices lie on either side of the same end of the line. Their mean height is
    // 5, so their heights add up to 10.
    EXPECT_NEAR(p.vertices[0].position.y + p.vertices[1].position.y, 10.0f, 1e-4f);
    EXPECT_NEAR(across.x, 0.0f, 1e-5f);
    // (0, 5, 10) leads from the camera at (0, 0, -10) to the middle of the line. A zero dot
    // product means the strip's width is square to that view direction, so the strip faces the
    // camera.
    EXPECT_NEAR(glm::dot(across, Vector3(0, 5, 10)), 0.0f, 1e-4f);
    destroyImmediate(lg);

    GameObject* tg = h.scene().createObject("trail");
    auto* trail = tg->addComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.1f;
    // Twenty positions from 0 to 0.95, with at least 0.1 between points, leave room for about ten
    // of them, hence the upper limit of 11 below.
    for (int i = 0; i < 20; ++i) {
        tg->transform().setPosition({i * 0.05f, 0, 0});
        h.step();
    }
    // 0.05 per frame: a point every other frame, and only the last half second stays.
    EXPECT_GT(trail->positionCount(), 5);
    EXPECT_LE(trail->positionCount(), 11);
    for (int i = 0; i < 40; ++i) h.step();  // standing still: the points expire
    EXPECT_LE(trail->positionCount(), 1);
    tg->transform().setPosition({5, 0, 0});
    h.step();
    trail->clear();
    EXPECT_EQ(trail->positionCount(), 0);
    // Without this the trail could lay new points during the next steps, and the count would not
    // show whether clear() lasts.
    trail->emitting = false;
    h.step(3);
    EXPECT_EQ(trail->positionCount(), 0);
}

// Renderers leave and rejoin the list by their place in it: no duplicates, the enable order kept.
TEST(RenderSystemFrames, RenderersKeepTheirEnableOrderAcrossLeavingAndRejoining) {
    engine::testing::Harness h;
    MeshRenderer* a = box(h, "a", {0, 0, 0});
    MeshRenderer* b = box(h, "b", {1, 0, 0});
    MeshRenderer* c = box(h, "c", {2, 0, 0});
    auto& sys = h.scene().system<RenderSystem>();
    // Joins the object names in list order, so one string shows the order, gaps and duplicates.
    auto names = [&] {
        std::string out;
        for (Renderer* r : sys.renderers()) out += r->gameObject().name();
        return out;
    };
    EXPECT_EQ(names(), "abc");
    b->setEnabled(false);
    EXPECT_EQ(names(), "ac");
    // A renderer that comes back goes to the end, which gives "acb" here. Taking c out and in
    // again then moves it behind b, so the expected "abc" comes from two moves and not from b
    // finding its old place.
    b->setEnabled(true);
    c->gameObject().setActive(false);
    c->gameObject().setActive(true);
    EXPECT_EQ(names(), "abc");
    a->setEnabled(false);
    a->setEnabled(true);
    // Enabling a renderer that is already enabled must not list it twice.
    a->setEnabled(true);
    EXPECT_EQ(names(), "bca");
    destroyImmediate(&b->gameObject());
    EXPECT_EQ(names(), "ca");
}

// Renderers deep in turned and scaled hierarchies, enabled out of hierarchy order (cousins between
// siblings, a parent after its children, one moved between frames): every command's model matrix is its
// renderer's world matrix to the last bit.
TEST(RenderSystemFrames, ModelMatricesAreTheRenderersWorldMatrices) {
    engine::testing::Harness h;
    NullFrames frames;
    GameObject* camObj = h.scene().createObject("cam");
    camObj->transform().setPosition({0, 2, -15});
    camObj->addComponent<Camera>();
    std::vector<MeshRenderer*> renderers;
    std::vector<GameObject*> piles;
    for (int p = 0; p < 3; ++p) {
        GameObject* pile = h.scene().createObject("pile");
        pile->transform().setPosition({static_cast<float>(p) * 2 - 2, 0.5f, static_cast<float>(p)});
        pile->transform().setRotation(glm::angleAxis(0.3f + static_cast<float>(p), math::normalized(Vector3(0.1f, 1, 0.2f))));
        // An uneven scale above turned children shears them, so their world matrix cannot be
        // rebuilt from one position, rotation and scale.
        pile->transform().setLocalScale({1.1f, 0.7f, 1.3f});
        piles.push_back(pile);
    }
    // Sticks handed round the piles, so consecutive renderers sit under different parents.
    for (int k = 0; k < 12; ++k) {
        // The index runs 2, 1, 0, 2, 1, 0 and so on, so neighbouring k never pick the same pile.
        GameObject* pile = piles[static_cast<std::size_t>((k * 2 + 2) % 3)];
        Transform* parent = &pile->transform();
        // Sticks 3, 7 and 11 hang under the stick made just before them, one level deeper. The
        // index is valid because each round adds exactly one renderer.
        if (k % 4 == 3) parent = &renderers[static_cast<std::size_t>(k - 1)]->transform();
        GameObject* g = h.scene().createObject("stick", parent);
        g->transform().setLocalPosition({0.1f * static_cast<float>(k), 0.15f, -0.2f});
        g->transform().setLocalRotation(glm::angleAxis(0.05f * static_cast<float>(k), Vector3(0, 1, 0)));
        g->transform().setLocalScale({0.09f, 0.09f, 0.7f});
        g->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
        renderers.push_back(g->addComponent<MeshRenderer>());
    }
    // This parent gets its renderer after its children have theirs, so enable order and hierarchy
    // order disagree.
    piles[1]->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
    renderers.push_back(piles[1]->addComponent<MeshRenderer>());
    // The last renderer and the first one share the pile that moves between the frames.
    GameObject* last = h.scene().createObject("stick", &piles[2]->transform());
    last->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
    renderers.push_back(last->addComponent<MeshRenderer>());
    h.scene().system<RenderSystem>();
    h.engine().setRenderEnabled(true);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        h.step();
        ASSERT_EQ(frames.last().passes.size(), 1u);
        const auto& commands = frames.last().passes[0].commands;
        // Twelve sticks, one pile and the last stick make 14 commands. They have no material set
        // and are still drawn.
        ASSERT_EQ(commands.size(), renderers.size());
        for (MeshRenderer* r : renderers) {
            const Matrix4x4 world = r->transform().localToWorldMatrix();
            // Commands are sorted for drawing, so the matrix is looked for anywhere in the list.
            // The comparison is exact: a result that differs by rounding alone fails.
            EXPECT_TRUE(std::any_of(commands.begin(), commands.end(),
                                    [&](const DrawCommand& c) { return c.model == world; }));
        }
        // Moves the pile after the first frame, so the second one fails if a matrix from before
        // the move is reused for anything below it.
        piles[2]->transform().setLocalPosition({3, 1, 4});
    }
}
