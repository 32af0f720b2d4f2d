#include <gtest/gtest.h>

#include "physics_support.h"
#include "platform/packages/ParticleRope.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/testing/Harness.h"

using namespace engine;

// A rope pinned at its top keeps its length under gravity, hangs straight down and shows on its line.
TEST(ParticleRope, PinnedRopeKeepsItsLength) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("rope");
    g->transform().setPosition({0, 5, 0});
    g->addComponent<LineRenderer>();
    auto* rope = g->addComponent<ParticleRope>();
    rope->segments = 40;
    rope->length = 4;
    rope->direction = {1, 0, 0};  // starts sideways, swings down
    rope->rebuild();
    ASSERT_EQ(rope->particleCount(), 41);
    EXPECT_NEAR(rope->restLength(), 4, 1e-4);
    h.stepSeconds(6);
    EXPECT_NEAR(rope->currentLength(), 4, 4 * 0.02);
    EXPECT_NEAR(rope->particlePosition(0).y, 5, 1e-5);
    Vector3 end = rope->particlePosition(40);
    EXPECT_LT(end.y, 5 - 3.5f);
    EXPECT_NEAR(end.x, 0, 0.5f);
    auto* line = g->getComponent<LineRenderer>();
    ASSERT_EQ(line->positionCount(), 41);
    EXPECT_EQ(line->getPosition(40), end);
    EXPECT_EQ(rope->particlePosition(99), g->transform().position());

    // The pinned start follows its object; an anchored end follows its anchor.
    GameObject* hook = h.scene().createObject("hook");
    hook->transform().setPosition({3, 5, 0});
    rope->endAnchor = Ref<Transform>(&hook->transform());
    rope->length = 3;
    rope->rebuild();
    g->transform().setPosition({0, 6, 0});
    h.step(30);
    EXPECT_NEAR(glm::distance(rope->particlePosition(0), Vector3(0, 6, 0)), 0, 1e-4);
    EXPECT_NEAR(glm::distance(rope->particlePosition(40), Vector3(3, 5, 0)), 0, 1e-4);
}

// A free rope dropped onto a box comes to rest on its top and keeps its length.
TEST(ParticleRope, RestsOnABox) {
    engine::testing::Harness h;
    physics_test::makeFloor(h.scene());
    physics_test::makeBox(h.scene(), "crate", {0, 0.5f, 0}, {2, 1, 2}, false);
    GameObject* g = h.scene().createObject("rope");
    g->transform().setPosition({-0.8f, 1.5f, 0});
    auto* rope = g->addComponent<ParticleRope>();
    rope->segments = 20;
    rope->length = 1.6f;
    rope->direction = {1, 0, 0};
    rope->pinStart = false;
    rope->rebuild();
    h.stepSeconds(3);
    for (int k = 0; k < rope->particleCount(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(rope->particlePosition(k).y, 1 + rope->particleRadius, 0.03f);
    }
    EXPECT_NEAR(rope->currentLength(), 1.6f, 1.6f * 0.02f);
    EXPECT_GT(rope->solver().contactCount(), 15);
    ASSERT_FALSE(rope->solver().contacts().empty());
    EXPECT_EQ(rope->solver().contacts()[0].collider->gameObject().name(), "crate");
    EXPECT_NEAR(rope->solver().contacts()[0].normal.y, 1, 1e-3);
    Vector3 before = rope->particlePosition(10);
    h.step(30);
    EXPECT_LT(glm::distance(rope->particlePosition(10), before), 0.01f);
}

// The cloth: a grid whose pinned particles follow their target, the rest hanging below; its mesh
// follows the particles and has an inside face for each outside one.
TEST(ParticleCloth, PinsHoldTheSheet) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("cloth");
    g->transform().setPosition({0, 3, 0});
    GameObject* anchor = h.scene().createObject("anchor");
    anchor->transform().setPosition({0, 3, 0});
    auto* cloth = g->addComponent<ParticleCloth>();
    cloth->resolution = 8;
    cloth->width = 2;
    cloth->length = 2;
    cloth->rebuild();
    ASSERT_EQ(cloth->particleCount(), 81);
    cloth->pin(0, &anchor->transform());
    cloth->pin(8, &anchor->transform());
    Vector3 pin0 = cloth->particlePosition(0);
    h.stepSeconds(3);
    EXPECT_NEAR(glm::distance(cloth->particlePosition(0), pin0), 0, 1e-4);
    EXPECT_LT(cloth->particlePosition(80).y, 3 - 1.5f);  // the far edge hangs down
    anchor->transform().setPosition({1, 3, 0});
    h.step(2);
    EXPECT_NEAR(glm::distance(cloth->particlePosition(0), pin0 + Vector3(1, 0, 0)), 0, 1e-4);
    cloth->unpin(8);
    h.stepSeconds(1);
    EXPECT_LT(cloth->particlePosition(8).y, 2.5f);

    auto mesh = g->getComponent<MeshFilter>()->sharedMesh;
    ASSERT_EQ(mesh, cloth->mesh());
    ASSERT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->triangles(0).size(), mesh->triangles(1).size());
    EXPECT_NEAR(glm::distance(g->transform().transformPoint(mesh->vertices[80]), cloth->particlePosition(80)), 0, 1e-4);
}
