/*
 * Tests ray queries against a wall in a small scene, and a move tween that has to carry a rigid
 * body along with its transform. Both tests build their objects in a Harness and step it before
 * relying on the result. The layer mask decides what blocks a ray, so one wall can be solid for
 * one query and absent for another.
 */
#include <gtest/gtest.h>

#include "framework/helpers/Utils.h"
#include "framework/ui/Actions.h"
#include "platform/core/ProjectSettings.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"

using namespace engine;

TEST(UtilsRays, LineOfSightAndEmptyDirections) {
    engine::testing::Harness h;
    GameObject* wall = h.scene().createObject("wall");
    wall->setLayer(LayerMask::nameToLayer("obstacle"));
    wall->transform().setPosition({0, 0, 5});
    // Centred at z = 5, the box fills z from 4.5 to 5.5 and y from -2 to 2. A ray ending at z = 3
    // therefore stops 1.5 short, and one at y = 6 passes 4 above it.
    wall->addComponent<BoxCollider>()->size = Vector3(4, 4, 1);
    h.step(2);
    const int obstacle = static_cast<int>(LayerMask::getMask({"obstacle"}));
    const int ground = static_cast<int>(LayerMask::getMask({"ground"}));
    struct Case {
        Vector3 a, b;
        int mask;
        bool clear;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 10}, obstacle, false},  // the wall stands between
        {{0, 0, 0}, {0, 0, 10}, ground, true},     // not on the layers asked for
        {{0, 0, 0}, {0, 0, 3}, obstacle, true},    // stops short of it
        {{0, 6, 0}, {0, 6, 10}, obstacle, true},   // passes over it
        {{1, 1, 1}, {1, 1, 1}, obstacle, true},    // equal points: nothing to hit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utils::canSeeBetweenPositions(c.a, c.b, c.mask), c.clear);
        Vector3 d = c.b - c.a;
        // The direction is passed unnormalised with its length beside it. For equal points both
        // are zero, and that must count as empty.
        EXPECT_EQ(Utils::isEmptyOnDirection(c.a, d, glm::length(d), c.mask), c.clear);
    }
    EXPECT_FALSE(Utils::canSeeBetweenPositions({0, 0, 0}, {0, 0, 10}));  // every layer but the enemy ones
    // Only the layer changes here, so the different answer below comes from the default mask and
    // not from the geometry.
    wall->setLayer(LayerMask::nameToLayer("enemy"));
    h.step(2);
    EXPECT_TRUE(Utils::canSeeBetweenPositions({0, 0, 0}, {0, 0, 10}));
}

TEST(UtilsRays, AWorldMoveTweenDrivesTheRigidBody) {
    engine::testing::Harness h;
    GameObject* box = h.scene().createObject("box");
    auto* body = box->addComponent<RigidBody>();
    // A kinematic body is not moved by gravity or forces, so the tween alone accounts for its
    // final position.
    body->isKinematic = true;
    box->addComponent<BoxCollider>();
    auto* a = box->addComponent<Actions>();
    a->type = Actions::enType::MoveTo;
    a->isWorldPositon = true;
    a->useRigidBody = true;
    a->moveFromPosition = Vector3(0);
    a->moveToPosition = Vector3(3, 0, 0);
    a->duration = 0.5f;
    h.step();
    a->runAction();
    // One second is twice the tween's duration, so it has ended before the positions are read.
    h.stepSeconds(1.0f);
    EXPECT_NEAR(box->transform().position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(body->position().x, 3.0f, 1e-3f);
}
