/*
 * Tests the helpers that touch rendering and animation: switching a material between modes,
 * measuring an object's bounds from its renderers, and reading times from an animator. The
 * material test reuses one Material, so every mode must also undo what the mode before it set. The
 * bounds and animation tests build their objects in a Harness. Null materials, null animators and
 * unknown clip names are expected to be harmless, with 0 as the answer where a time is asked for.
 */
#include <gtest/gtest.h>

#include "framework/helpers/Utils.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"

using namespace engine;

TEST(UtilsRender, RenderingModesSetBlendDepthKeywordsAndQueue) {
    using Mode = Utils::RenderingMode;
    struct Case {
        Mode mode;
        int src, dst, zWrite;
        bool test, blend, premultiply;
        int queue;
    } cases[] = {
        {Mode::Opaque, 1, 0, 1, false, false, false, -1},
        {Mode::Cutout, 1, 0, 1, true, false, false, 2450},
        {Mode::Fade, 5, 10, 0, false, true, false, 3000},
        {Mode::Transparent, 1, 10, 0, false, false, true, 3000},
    };
    Material m;
    // All three keywords start switched on, so even the first mode passes only if it clears those
    // it does not use.
    m.enableKeyword("_ALPHATEST_ON");
    m.enableKeyword("_ALPHABLEND_ON");
    m.enableKeyword("_ALPHAPREMULTIPLY_ON");
    for (const auto& c : cases) {
        Utils::SetMaterialRenderingMode(&m, c.mode);
        // The mode number is attached to any failure in this pass of the loop, since the checks
        // below look the same for all modes.
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(m.getInt("_SrcBlend"), c.src);
        EXPECT_EQ(m.getInt("_DstBlend"), c.dst);
        EXPECT_EQ(m.getInt("_ZWrite"), c.zWrite);
        EXPECT_EQ(m.isKeywordEnabled("_ALPHATEST_ON"), c.test);
        EXPECT_EQ(m.isKeywordEnabled("_ALPHABLEND_ON"), c.blend);
        EXPECT_EQ(m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON"), c.premultiply);
        EXPECT_EQ(m.rawRenderQueue(), c.queue);
    }
    // A null material must be accepted without effect; the test passes if the call returns.
    Utils::SetMaterialRenderingMode(nullptr, Mode::Fade);
}

// By default the bounds start as a point at the object's position and grow over the enabled
// renderers below it. With false as the second argument the first renderer's bounds are taken as
// they are. An object without renderers yields a zero-sized box at its position.
TEST(UtilsRender, BoundsGrowFromThePositionOrTakeTheFirstRenderer) {
    engine::testing::Harness h;
    GameObject* root = h.scene().createObject("root");
    root->transform().setPosition({0, 0, 0});
    GameObject* child = h.scene().createObject("child", &root->transform());
    child->transform().setLocalPosition({4, 0, 0});
    child->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
    child->addComponent<MeshRenderer>();
    GameObject* off = h.scene().createObject("off", &root->transform());
    off->transform().setLocalPosition({-20, 0, 0});
    off->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
    // The disabled renderer sits far to the left on purpose: if it were counted, the minimum x
    // would be near -20 instead of 0.
    off->addComponent<MeshRenderer>()->setEnabled(false);

    math::Bounds all = Utils::GetBounds(root);
    EXPECT_NEAR(all.min().x, 0, 1e-4f) << "contains the object's position";
    // The unit cube centred at x = 4 ends at 4.5, while the root's position at 0 sets the minimum.
    EXPECT_NEAR(all.max().x, 4.5f, 1e-4f);
    EXPECT_NEAR(all.max().y, 0.5f, 1e-4f);
    math::Bounds first = Utils::GetBounds(root, false);
    EXPECT_NEAR(first.center.x, 4, 1e-4f) << "the child's bounds, not grown from the position";
    EXPECT_NEAR(first.size().x, 1, 1e-4f);
    GameObject* empty = h.scene().createObject("empty");
    empty->transform().setPosition({1, 2, 3});
    EXPECT_EQ(Utils::GetBounds(empty, false).center, Vector3(1, 2, 3));
    EXPECT_EQ(Utils::GetBounds(empty).size(), Vector3(0));
}

TEST(UtilsRender, AnimationTimesOfTheCurrentState) {
    engine::testing::Harness h;
    // Only the walk state names a clip, so the two states cover both ways a length can be looked
    // up.
    auto controller = AnimatorController::parse(R"({
        "name": "walker", "defaultState": "idle",
        "states": [{"name": "idle", "length": 1.0}, {"name": "walk", "length": 2.0, "clip": "walk_clip"}]
    })", "walker.json");
    GameObject* g = h.scene().createObject("walker");
    auto* animator = g->addComponent<Animator>();
    EXPECT_EQ(Utils::getAnimationClipLength(animator, "walk_clip"), 0) << "no controller";
    animator->controller = controller;
    // The start time is in cycles, not seconds: 1.25 means one full loop plus a quarter. A quarter
    // of the 2 second state is the 0.5 expected below.
    animator->play("walk", 0, 1.25f);
    EXPECT_NEAR(Utils::getCurrentAnimationTime(animator), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(Utils::getAnimationClipLength(animator, "walk_clip"), 2.0f);
    // The idle state has no clip of its own in the JSON, so its length is found under the state's
    // name.
    EXPECT_FLOAT_EQ(Utils::getAnimationClipLength(animator, "idle"), 1.0f);
    EXPECT_EQ(Utils::getAnimationClipLength(animator, "missing"), 0);
    EXPECT_EQ(Utils::getAnimationClipLength(animator, ""), 0);
    EXPECT_EQ(Utils::getAnimationClipLength(nullptr, "idle"), 0);
    EXPECT_EQ(Utils::getCurrentAnimationTime(nullptr), 0);
}
