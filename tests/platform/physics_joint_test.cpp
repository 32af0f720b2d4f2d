#include <gtest/gtest.h>

#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"
#include "tests/platform/physics_support.h"

using namespace engine;
using namespace physics_test;

namespace {

// A ball tied to a kinematic anchor at (0, 5, 0) by a configurable joint with a 1.5 distance limit.
struct Tether {
    engine::testing::Harness h;
    GameObject* anchor;
    GameObject* ball;
    ConfigurableJoint* joint;
    Tether(ConfigurableJointMotion x, ConfigurableJointMotion y, ConfigurableJointMotion z) {
        anchor = h.scene().createObject("anchor");
        anchor->transform().setPosition({0, 5, 0});
        anchor->addComponent<RigidBody>()->isKinematic = true;
        ball = makeSphere(h.scene(), "ball", {0, 4, 0}, 0.2f, true);
        joint = ball->addComponent<ConfigurableJoint>();
        joint->connectedBody = anchor->getComponent<RigidBody>();
        joint->autoConfigureConnectedAnchor = false;
        joint->xMotion = x;
        joint->yMotion = y;
        joint->zMotion = z;
        joint->linearLimit.limit = 1.5f;
    }
    Vector3 offset() { return ball->transform().position() - anchor->transform().position(); }
};

}  // namespace

TEST(PhysicsJoint, ConfigurableJointLinearLimitHoldsItsBody) {
    using M = ConfigurableJointMotion;
    Tether t(M::Limited, M::Limited, M::Limited);
    t.ball->getComponent<RigidBody>()->setVelocity({10, 4, 3});
    float worst = 0;
    for (int i = 0; i < 180; ++i) {
        t.h.step();
        worst = std::max(worst, glm::length(t.offset()));
    }
    EXPECT_LE(worst, 1.5f + 0.05f);
    EXPECT_GT(worst, 1.4f);
    t.ball->getComponent<RigidBody>()->drag = 3;
    t.h.stepSeconds(6);
    EXPECT_NEAR(t.offset().y, -1.5f, 0.05f);  // hangs at the end of its rope

    // A shorter limit pulls it in; free axes let it go.
    t.joint->linearLimit.limit = 0.5f;
    t.h.stepSeconds(2);
    EXPECT_NEAR(glm::length(t.offset()), 0.5f, 0.05f);
    t.joint->xMotion = t.joint->yMotion = t.joint->zMotion = M::Free;
    t.ball->getComponent<RigidBody>()->drag = 0;
    t.h.stepSeconds(1);
    EXPECT_LT(t.offset().y, -3);
}

TEST(PhysicsJoint, LimitedAndLockedAxesOfAConfigurableJoint) {
    using M = ConfigurableJointMotion;
    Tether t(M::Locked, M::Limited, M::Locked);
    t.ball->getComponent<RigidBody>()->setVelocity({10, 0, 10});
    float worstY = 0, worstSide = 0;
    for (int i = 0; i < 120; ++i) {
        t.h.step();
        Vector3 o = t.offset();
        worstY = std::max(worstY, std::fabs(o.y));
        worstSide = std::max(worstSide, std::max(std::fabs(o.x), std::fabs(o.z)));
    }
    EXPECT_LE(worstY, 1.55f);
    EXPECT_LT(worstSide, 0.05f);
    EXPECT_NEAR(t.offset().y, -1.5f, 0.05f);
}

TEST(PhysicsJoint, RemovingAJointAtRunTimeFreesItsBody) {
    using M = ConfigurableJointMotion;
    Tether t(M::Limited, M::Limited, M::Limited);
    t.h.stepSeconds(2);
    EXPECT_NEAR(t.offset().y, -1.5f, 0.05f);
    destroy(t.joint);
    t.h.stepSeconds(1);
    EXPECT_LT(t.offset().y, -4);
}

TEST(PhysicsJoint, DrivesPullTheAnchorTowardTheNegatedTarget) {
    engine::testing::Harness h;
    GameObject* g = makeBox(h.scene(), "b", {2, 3, 0}, {0.5f, 0.5f, 0.5f}, true);
    g->getComponent<RigidBody>()->useGravity = false;
    auto* j = g->addComponent<ConfigurableJoint>();  // to the world, anchors meet at (2, 3, 0)
    j->angularXMotion = j->angularYMotion = j->angularZMotion = ConfigurableJointMotion::Locked;
    j->xDrive = j->yDrive = j->zDrive = JointDrive{200, 30, 1000};
    j->targetPosition = {0, 1, -0.5f};
    h.stepSeconds(4);
    Vector3 p = g->transform().position();
    EXPECT_NEAR(p.x, 2, 0.01f);
    EXPECT_NEAR(p.y, 2, 0.02f);
    EXPECT_NEAR(p.z, 0.5f, 0.02f);
    EXPECT_NEAR(j->connectedAnchor.y, 3, 1e-4f);  // configured from the first pose
}

// A stiff drive holding a box up against gravity lifts what its force cap allows and no more: a load
// heavier than the cap sinks away from the target, a lighter one stays near it.
TEST(PhysicsJoint, DriveForceIsCappedAtItsMaximum) {
    struct Case {
        float mass, cap;
        bool holds;
    };
    const Case cases[] = {{2, 50, true},    // weighs 19.6 N
                          {10, 50, false},  // weighs 98 N
                          {10, 1000, true},
                          {1, 0, false},    // no force at all
                          {1, -5, false}};  // a negative cap counts as none
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mass << " kg, cap " << c.cap);
        engine::testing::Harness h;
        GameObject* g = makeBox(h.scene(), "load", {0, 3, 0}, {0.5f, 0.5f, 0.5f}, true);
        g->getComponent<RigidBody>()->mass = c.mass;
        auto* j = g->addComponent<ConfigurableJoint>();
        j->xMotion = j->zMotion = ConfigurableJointMotion::Locked;
        j->angularXMotion = j->angularYMotion = j->angularZMotion = ConfigurableJointMotion::Locked;
        j->yDrive = JointDrive{5000, 200, c.cap};
        h.stepSeconds(2);
        float y = g->transform().position().y;
        if (c.holds) EXPECT_GT(y, 2.8f);
        else EXPECT_LT(y, 1.0f);
    }
}

TEST(PhysicsJoint, FixedJointKeepsTheRelativePose) {
    engine::testing::Harness h;
    makeFloor(h.scene());
    GameObject* a = makeBox(h.scene(), "a", {0, 3, 0}, {1, 1, 1}, true);
    GameObject* b = makeBox(h.scene(), "b", {1.2f, 3.5f, 0}, {1, 1, 1}, true);
    a->transform().setEulerAngles({0, 0, 20});
    auto* j = b->addComponent<FixedJoint>();
    j->connectedBody = a->getComponent<RigidBody>();
    Quaternion rel0 = glm::inverse(a->transform().rotation()) * b->transform().rotation();
    Vector3 local0 = a->transform().inverseTransformPoint(b->transform().position());
    h.stepSeconds(3);
    Quaternion rel = glm::inverse(a->transform().rotation()) * b->transform().rotation();
    EXPECT_LT(math::angle(rel, rel0), 1.0f);
    EXPECT_LT(glm::length(a->transform().inverseTransformPoint(b->transform().position()) - local0), 0.02f);
    EXPECT_LT(a->transform().position().y, 2.0f);  // the pair fell as one
}

TEST(PhysicsJoint, HingeMotorTurnsAboutTheAxisOnly) {
    engine::testing::Harness h;
    GameObject* g = makeBox(h.scene(), "wheel", {0, 2, 0}, {1, 1, 0.2f}, true);
    auto* hinge = g->addComponent<HingeJoint>();
    hinge->axis = {0, 0, 1};
    hinge->useMotor = true;
    hinge->motor = JointMotor{90, 100, false};
    h.stepSeconds(1);
    auto* rb = g->getComponent<RigidBody>();
    Vector3 w = rb->angularVelocity();
    EXPECT_NEAR(w.z, 90 * math::Deg2Rad, 0.05f);
    EXPECT_NEAR(w.x, 0, 1e-3f);
    EXPECT_NEAR(w.y, 0, 1e-3f);
    EXPECT_LT(glm::length(g->transform().position() - Vector3(0, 2, 0)), 0.01f);
    EXPECT_GT(hinge->angle(), 30);
}

// Settings changed while the joint runs are applied at the next step, each time they change.
TEST(PhysicsJoint, HingeMotorChangedAtRunTimeIsApplied) {
    engine::testing::Harness h;
    GameObject* g = makeBox(h.scene(), "wheel", {0, 2, 0}, {1, 1, 0.2f}, true);
    auto* hinge = g->addComponent<HingeJoint>();
    hinge->axis = {0, 0, 1};
    hinge->useMotor = true;
    hinge->motor = JointMotor{90, 100, false};
    h.stepSeconds(0.5f);
    auto* rb = g->getComponent<RigidBody>();
    for (float target : {-90.0f, 45.0f, 45.0f}) {
        hinge->motor = JointMotor{target, 100, false};
        h.stepSeconds(0.5f);
        EXPECT_NEAR(rb->angularVelocity().z, target * math::Deg2Rad, 0.05f) << target;
    }
}

TEST(PhysicsJoint, HingeLimitsHoldAPendulum) {
    engine::testing::Harness h;
    GameObject* g = makeBox(h.scene(), "arm", {1, 0, 0}, {2, 0.2f, 0.2f}, true);
    auto* hinge = g->addComponent<HingeJoint>();
    hinge->axis = {0, 0, 1};
    hinge->anchor = {-1, 0, 0};  // pivot at the world origin
    hinge->useLimits = true;
    hinge->limits = JointLimits{-30, 30, 0};
    float worst = 0;
    for (int i = 0; i < 120; ++i) {
        h.step();
        Vector3 tip = g->transform().transformPoint({1, 0, 0});
        worst = std::max(worst, std::fabs(std::atan2(tip.y, tip.x)) * math::Rad2Deg);
    }
    EXPECT_LT(worst, 32);
    EXPECT_GT(worst, 25);
    EXPECT_NEAR(hinge->angle(), -30, 2);  // turned clockwise about +z
    EXPECT_LT(glm::length(g->transform().transformPoint({-1, 0, 0})), 0.02f);
}

TEST(PhysicsJoint, JointAddedAtRunTimeBringsItsBody) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("bare");
    auto* j = g->addComponent<FixedJoint>();
    ASSERT_NE(j->body(), nullptr);
    h.stepSeconds(1);
    EXPECT_NEAR(g->transform().position().y, 0, 1e-3f);  // held by the world
}

// A box of `mass` hung 1 below a kinematic anchor by a fixed joint that breaks above `breakForce`.
TEST(PhysicsJoint, BreakableJointLetsGoAboveItsBreakForceAndHoldsAgainWhenRepaired) {
    struct Case {
        float breakForce;
        float mass;
        bool breaks;
    };
    for (Case c : {Case{INFINITY, 50, false}, Case{60, 1, false}, Case{60, 10, true}, Case{0, 1, true}}) {
        engine::testing::Harness h;
        GameObject* anchor = h.scene().createObject("anchor");
        anchor->transform().setPosition({0, 5, 0});
        anchor->addComponent<RigidBody>()->isKinematic = true;
        GameObject* box = makeBox(h.scene(), "box", {0, 4, 0}, {0.5f, 0.5f, 0.5f}, true);
        box->getComponent<RigidBody>()->mass = c.mass;
        auto* joint = box->addComponent<FixedJoint>();
        joint->connectedBody = anchor->getComponent<RigidBody>();
        joint->breakForce = c.breakForce;
        h.stepSeconds(1);
        EXPECT_EQ(joint->broken(), c.breaks) << c.breakForce << " N, " << c.mass << " kg";
        if (c.breaks) EXPECT_LT(box->transform().position().y, 0) << "a broken joint lets its body fall";
        else EXPECT_NEAR(box->transform().position().y, 4, 0.05f);
        if (!c.breaks) continue;
        // Repaired with a force that holds, in a new pose: it holds there.
        box->getComponent<RigidBody>()->setPosition({0, 4, 0});
        box->getComponent<RigidBody>()->setVelocity({0, 0, 0});
        joint->breakForce = INFINITY;
        joint->repair();
        h.stepSeconds(1);
        EXPECT_FALSE(joint->broken());
        EXPECT_NEAR(box->transform().position().y, 4, 0.05f);
    }
}

// Queries bring bodies and colliders up to date but leave the joints to the step: whatever changed on a
// joint between a query and the step is still taken by that step.
TEST(PhysicsJoint, JointChangesBetweenAQueryAndTheStepAreTaken) {
    using M = ConfigurableJointMotion;
    struct Case {
        const char* what;
        void (*change)(ConfigurableJoint&);
        Vector3 expected;  // the ball's offset from the anchor a second later
        float tolerance;
    };
    const Case cases[] = {
        {"connected body changed",
         [](ConfigurableJoint& j) {
             GameObject* other = j.gameObject().scene()->createObject("other anchor");
             other->transform().setPosition({1, 5, 0});
             auto* rb = other->addComponent<RigidBody>();
             rb->isKinematic = true;
             j.connectedBody = rb;
         },
         {1, 0, 0}, 0.1f},
        {"tied to the world", [](ConfigurableJoint& j) { j.connectedBody = nullptr; }, {0, -5, 0}, 0.1f},
        {"anchor moved", [](ConfigurableJoint& j) { j.anchor = {0, 1, 0}; }, {0, -1, 0}, 0.05f},
        {"connected anchor moved", [](ConfigurableJoint& j) { j.connectedAnchor = {0.5f, 0, 0}; }, {0.5f, 0, 0}, 0.05f},
        {"axes freed", [](ConfigurableJoint& j) { j.xMotion = j.yMotion = j.zMotion = M::Free; }, {0, -5, 0}, 0.3f},
    };
    for (const Case& c : cases) {
        Tether t(M::Locked, M::Locked, M::Locked);
        t.h.stepSeconds(0.5f);
        EXPECT_LT(glm::length(t.offset()), 0.02f) << c.what << ": locked axes hold the ball at the anchor";
        c.change(*t.joint);
        RaycastHit hit;
        EXPECT_TRUE(Physics::raycast({0, 10, 0}, math::down, hit));
        t.h.stepSeconds(1);
        Vector3 o = t.offset();
        EXPECT_NEAR(o.x, c.expected.x, c.tolerance) << c.what;
        EXPECT_NEAR(o.y, c.expected.y, c.tolerance) << c.what;
        EXPECT_NEAR(o.z, c.expected.z, c.tolerance) << c.what;
    }
}

// Bodies rebuilt, destroyed or made again between queries, while joints still point at them: the step
// after finds its joints on the bodies as they are (and nothing freed is touched).
TEST(PhysicsJoint, BodiesChangedBetweenQueriesUnderTheirJoints) {
    using M = ConfigurableJointMotion;
    RaycastHit hit;
    {
        // A second collider moves the ball's centre of mass; the joint still holds the object's anchor.
        Tether t(M::Locked, M::Locked, M::Locked);
        t.h.stepSeconds(0.5f);
        Physics::raycast({0, 10, 0}, math::down, hit);
        auto* extra = t.ball->addComponent<BoxCollider>();
        extra->center = {0.6f, 0, 0};
        extra->size = {0.4f, 0.4f, 0.4f};
        Physics::raycast({0, 10, 0}, math::down, hit);
        extra->size = {0.8f, 0.4f, 0.4f};
        Physics::raycast({0, 10, 0}, math::down, hit);
        t.h.stepSeconds(1);
        EXPECT_LT(glm::length(t.offset()), 0.05f);
    }
    {
        // The connected body goes between two queries, another comes in its place: the ball falls.
        Tether t(M::Limited, M::Limited, M::Limited);
        t.h.stepSeconds(1);
        destroyImmediate(t.anchor);
        Physics::raycast({0, 10, 0}, math::down, hit);
        GameObject* other = t.h.scene().createObject("other");
        other->transform().setPosition({0, 5, 0});
        other->addComponent<RigidBody>()->isKinematic = true;
        Physics::raycast({0, 10, 0}, math::down, hit);
        t.h.stepSeconds(1);
        EXPECT_LT(t.ball->transform().position().y, 0);
        EXPECT_EQ(t.joint->connectedBody.get(), nullptr);
    }
    {
        // The ball's own body goes and comes back between queries: the joint holds the new one.
        Tether t(M::Locked, M::Locked, M::Locked);
        t.h.stepSeconds(0.5f);
        t.h.scene().destroyComponent(t.ball->getComponent<RigidBody>(), true);
        Physics::raycast({0, 10, 0}, math::down, hit);
        t.ball->addComponent<RigidBody>();
        Physics::raycast({0, 10, 0}, math::down, hit);
        t.h.stepSeconds(1);
        EXPECT_LT(glm::length(t.offset()), 0.05f);
    }
}

// Joint settings that are not numbers hold nothing in particular: the bodies stay finite and come to rest
// (a value that never equals itself must not configure the joint again every step, keeping it awake).
TEST(PhysicsJoint, SettingsThatAreNotNumbersLeaveTheBodiesFiniteAndAtRest) {
    using M = ConfigurableJointMotion;
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        void (*spoil)(ConfigurableJoint&, float);
    };
    const Case cases[] = {
        {"none", [](ConfigurableJoint&, float) {}},
        {"limit bounciness", [](ConfigurableJoint& j, float v) { j.linearLimit.bounciness = v; }},
        {"angular bounciness", [](ConfigurableJoint& j, float v) {
             j.angularXMotion = M::Limited;
             j.lowAngularXLimit.bounciness = v;
         }},
        {"drive target", [](ConfigurableJoint& j, float v) {
             j.yDrive = JointDrive{50, 5, 1000};
             j.targetPosition = {0, v, 0};
         }},
        {"anchor", [](ConfigurableJoint& j, float v) { j.anchor = {v, 0, 0}; }},
        {"secondary axis", [](ConfigurableJoint& j, float v) { j.secondaryAxis = {0, v, 0}; }},
    };
    for (const Case& c : cases) {
        Tether t(M::Limited, M::Limited, M::Limited);
        c.spoil(*t.joint, nan);
        t.ball->getComponent<RigidBody>()->drag = 2;
        t.h.stepSeconds(6);
        Vector3 p = t.ball->transform().position();
        EXPECT_TRUE(std::isfinite(p.x + p.y + p.z)) << c.what;
        EXPECT_LE(glm::length(t.offset()), 1.6f) << c.what;
        EXPECT_TRUE(t.ball->getComponent<RigidBody>()->isSleeping()) << c.what;
    }
}
