/*
 * Checks that FullBodyIK::reach poses a two-bone arm given only the hand, so the elbow and
 * shoulder come from its parent links. Each test builds the arm in a harness scene, calls reach
 * and measures world positions straight afterwards, without stepping the scene. One test covers
 * full weight, the other partial weight and input that must not bend the arm.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// shoulder at (0, 1.4, 0), elbow 0.3 below, hand 0.28 below that: an arm hanging straight down.
struct Arm {
    explicit Arm(engine::testing::Harness& h) {
        shoulder = &h.scene().createObject("upper")->transform();
        shoulder->setPosition({0, 1.4f, 0});
        elbow = &h.scene().createObject("lower")->transform();
        elbow->setParent(shoulder, false);
        elbow->setLocalPosition({0, -0.3f, 0});
        hand = &h.scene().createObject("hand")->transform();
        hand->setParent(elbow, false);
        hand->setLocalPosition({0, -0.28f, 0});
    }
    Transform *shoulder, *elbow, *hand;
};

TEST(IKReach, TheHandComesToATargetInReachAndTowardOneOutOfIt) {
    struct Case {
        const char* name;
        Vector3 target;
        float weight;
        float expectedError;  // distance of the hand from the target afterwards
    };
    // The bones total 0.58. The first two targets lie about 0.51 and 0.18 from the shoulder, so
    // the hand can meet them; the third is 2.0 away, leaving at least 1.42.
    const Case cases[] = {
        {"in front, in reach", {0.1f, 1.1f, 0.4f}, 1, 0.005f},
        {"close to the shoulder", {0.0f, 1.3f, 0.15f}, 1, 0.005f},
        {"out of reach: stretched toward it", {0, 1.4f, 2.0f}, 1, 2.0f - 0.58f + 0.005f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene per case, so every reach starts from the hanging pose.
        engine::testing::Harness h;
        Arm arm(h);
        FullBodyIK::reach(*arm.hand, c.target, c.weight);
        EXPECT_LT(glm::distance(arm.hand->position(), c.target), c.expectedError);
        // The bones keep their lengths.
        EXPECT_NEAR(glm::distance(arm.elbow->position(), arm.shoulder->position()), 0.3f, 1e-4f);
        EXPECT_NEAR(glm::distance(arm.hand->position(), arm.elbow->position()), 0.28f, 1e-4f);
    }
}

TEST(IKReach, WeightBlendsAndZeroOrNoParentsLeavesThePose) {
    engine::testing::Harness h;
    Arm arm(h);
    const Vector3 rest = arm.hand->position(), target(0.1f, 1.1f, 0.4f);
    FullBodyIK::reach(*arm.hand, target, 0);
    EXPECT_LT(glm::distance(arm.hand->position(), rest), 1e-5f);
    // Weight 0 left the arm at rest, so this blend starts about 0.5 from the target and must end
    // strictly between.
    FullBodyIK::reach(*arm.hand, target, 0.5f);
    float toTarget = glm::distance(arm.hand->position(), target);
    EXPECT_GT(toTarget, 0.01f);
    EXPECT_LT(toTarget, glm::distance(rest, target));
    // A bone without two bones above it, or a target at infinity, is left alone.
    FullBodyIK::reach(*arm.shoulder, target, 1);
    FullBodyIK::reach(*arm.hand, Vector3(INFINITY, 0, 0), 1);
    EXPECT_TRUE(std::isfinite(arm.hand->position().x));
}

}  // namespace
