/*
 * Drives a two-footed walker through a simulated scene and checks the numbers it steers by. The
 * fixture builds the body, feet, joints and path, and hands the feet and path to the robot before
 * the first steps run. Walking tests then lay a path, set speed and state, advance the harness
 * clock and read back the lap fraction and each foot's catch position, which ends up as the joint
 * target. Timings are checked with tolerances because the clock moves in whole steps. The last
 * test compares two bare transforms and needs no robot.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/motion/XLiner.h"
#include "games/growth/procedural/Robot.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"

using namespace engine;
using procedural::FootTrigger;
using procedural::Robot;

namespace {

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A robot held in place (its body kinematic) with two weightless feet tied to it below the hips at
// (+-0.5, -1, 0), and its path object at its origin.
class RobotRig : public ::testing::Test {
protected:
    // Order matters: types are registered before their components are added, and the body exists
    // before the joints connect to it. The robot comes last, so its joints, triggers and path are
    // already in the hierarchy when it looks for them.
    void SetUp() override {
        procedural::registerRobotTypes();
        Scene& s = h.scene();
        GameObject* root = s.createObject("robot");
        // The feet and their triggers copy this layer, and the probe test relies on it to tell the
        // robot's own colliders from obstacles.
        root->setLayer(LayerMask::nameToLayer("enemy"));
        auto* body = root->addComponent<RigidBody>();
        body->isKinematic = true;
        root->addComponent<BoxCollider>();
        GameObject* p = s.createObject("path", &root->transform());
        path = p->addComponent<XLinePath>();
        path->useLocalPosition = true;
        for (int i = 0; i < 2; ++i) {
            GameObject* f = s.createObject("foot_" + std::to_string(i), &root->transform());
            f->setLayer(root->layer());
            f->transform().setLocalPosition({i == 0 ? 0.5f : -0.5f, -1, 0});
            auto* rb = f->addComponent<RigidBody>();
            rb->useGravity = false;
            f->addComponent<SphereCollider>()->radius = 0.2f;
            auto* j = f->addComponent<ConfigurableJoint>();
            j->connectedBody = body;
            // Only x and the three rotations are locked here. The paths below run in y and z with
            // x at 0, so those two axes must stay movable.
            j->xMotion = ConfigurableJointMotion::Locked;
            j->angularXMotion = j->angularYMotion = j->angularZMotion = ConfigurableJointMotion::Locked;
            GameObject* t = s.createObject("trigger", &f->transform());
            t->setLayer(root->layer());
            t->addComponent<SphereCollider>()->isTrigger = true;
            t->addComponent<FootTrigger>();
            feet[i] = rb;
        }
        robot = root->addComponent<Robot>();
        robot->feet = {feet[0], feet[1]};
        robot->path = path;
        h.step(2);
    }
    // The path as these local points, read at once.
    void setPath(std::initializer_list<Vector3> pts) {
        // Clearing first lets a test lay several paths in turn without points left from the one
        // before; an empty list leaves no points at all.
        path->resetPath();
        for (const Vector3& p : pts) path->addChild(p, 0);
        path->updateChildToLinePath();
    }
    // A static box on a named layer, centred `z` ahead of the robot.
    GameObject* obstacle(const char* layer, float z) {
        GameObject* g = h.scene().createObject(layer);
        g->setLayer(LayerMask::nameToLayer(layer));
        g->transform().setPosition({0, 0, z});
        // The box is 0.4 deep, so its near face lies 0.2 closer than `z`: 1.3 for a box placed at
        // 1.5.
        g->addComponent<BoxCollider>()->size = {2, 2, 0.4f};
        return g;
    }

    // Owns the scene that the raw pointers below point into. Each test gets a fresh fixture, so
    // nothing carries over between tests.
    engine::testing::Harness h;
    Robot* robot = nullptr;
    XLinePath* path = nullptr;
    RigidBody* feet[2] = {nullptr, nullptr};
};

TEST_F(RobotRig, InitFindsTheFootJointsAndSetsTheirDrives) {
    ASSERT_TRUE(robot->_footJoints[0] && robot->_footJoints[1]);
    ASSERT_TRUE(robot->_footTriggers[0] && robot->_footTriggers[1]);
    // The root's body and one for each foot.
    EXPECT_EQ(robot->_myBodys.size(), 3u);
    robot->setDriveForce(300);
    for (auto& j : robot->_footJoints) {
        // The x axis gets half of the force passed in, 300 giving 150, while y and z get all of
        // it.
        EXPECT_EQ(j->xDrive, (JointDrive{150, 0, 1000}));
        EXPECT_EQ(j->yDrive, (JointDrive{300, 0, 1000}));
        EXPECT_EQ(j->zDrive, (JointDrive{300, 0, 1000}));
    }
    EXPECT_NEAR(robot->_footJoints[0]->connectedAnchor.y, -1, 1e-4f);
}

TEST_F(RobotRig, OneLapTakesTheLengthOverTheSpeedAndFootOneIsHalfALapBehind) {
    setPath({{0, -1, 0}, {0, -1, 2}, {0, -1, 0}});  // 4 long
    ASSERT_NEAR(path->getTotalLength(), 4, 1e-5f);
    robot->speed = 1;
    robot->state = Robot::Walking;
    h.stepSeconds(1);
    // Length over speed: 4 / 1 gives a lap of 4 seconds, so one second is a fraction of 0.25.
    EXPECT_NEAR(robot->_duration, 4, 1e-5f);
    EXPECT_NEAR(robot->_curr, 0.25f, 0.02f);
    // Foot 0 is a quarter lap in, at z = 1; foot 1 three quarters, also at z = 1 on the way back.
    EXPECT_NEAR(robot->_catchPosition1.z, -1, 0.05f);
    // A catch position is the joint's anchor minus the path point, hence the minus sign: 0 - 1 in
    // z, and -1 - (-1) = 0 in y.
    EXPECT_NEAR(robot->_catchPosition2.z, -1, 0.05f);
    EXPECT_NEAR(robot->_catchPosition1.y, 0, 1e-4f);
    h.stepSeconds(1);
    EXPECT_NEAR(robot->_curr, 0.5f, 0.02f);
    EXPECT_NEAR(robot->_catchPosition1.z, -2, 0.05f);
    EXPECT_NEAR(robot->_catchPosition2.z, 0, 0.05f);
    // 4.05 seconds in all, so the fraction has wrapped past 1 to about 0.01.
    h.stepSeconds(2.05f);
    EXPECT_LT(robot->_curr, 0.05f);  // a new lap
}

TEST_F(RobotRig, NoPathOrNoSpeedNeverGivesNaN) {
    struct Case {
        int points;
        float speed;
    };
    // NaN has its own case because it fails every ordered comparison, so a test such as `speed <=
    // 0` would let it through. The robot is not rebuilt between cases, so a bad value left by one
    // would show up in the next.
    const Case cases[] = {{0, 6}, {1, 6}, {3, 0}, {3, -2}, {3, NAN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.points << " points, speed " << c.speed);
        if (c.points == 0) setPath({});
        else if (c.points == 1) setPath({{0, -2, 1}});
        else setPath({{0, -1, 0}, {0, -2, 1}, {0, -1, 0}});
        robot->speed = c.speed;
        robot->state = Robot::Walking;
        h.step(10);
        EXPECT_TRUE(std::isfinite(robot->_curr));
        EXPECT_TRUE(std::isfinite(robot->_time));
        EXPECT_TRUE(finite(robot->_catchPosition1));
        EXPECT_TRUE(finite(robot->_footJoints[0]->targetPosition));
        EXPECT_TRUE(finite(feet[0]->transform().position()));
        // The single point (0, -2, 1) must not be aimed at; it would give (0, 1, -1), about 1.41
        // long.
        if (c.points < 2) EXPECT_LT(glm::length(robot->_catchPosition1), 1e-4f);  // the joint's own anchor
    }
}

TEST_F(RobotRig, HoldingClearsThePathAndEasesTheFeetHome) {
    setPath({{0, -1, 0}, {0, -2, 1}, {0, -1, 0}});
    robot->speed = 2;
    robot->state = Robot::Walking;
    h.stepSeconds(0.3f);
    // Without a target clearly away from zero, the easing check below would prove nothing.
    ASSERT_GT(glm::length(robot->_footJoints[0]->targetPosition), 0.1f);
    robot->setState(Robot::Holding);
    EXPECT_EQ(path->transform().childCount(), 0);
    EXPECT_LT(glm::length(robot->_catchPosition1), 1e-4f);
    Vector3 before = robot->_footJoints[0]->targetPosition;
    h.step();
    // The catch position drops to zero at once but the target follows, keeping nine tenths of its
    // length each step: 1, 0.9, 0.81 and so on.
    EXPECT_NEAR(glm::length(robot->_footJoints[0]->targetPosition), 0.9f * glm::length(before), 1e-3f);
    h.stepSeconds(2);
    EXPECT_LT(glm::length(robot->_footJoints[0]->targetPosition), 1e-3f);
}

TEST_F(RobotRig, ObstacleReactionTimeline) {
    struct Case {
        const char* layer;
        Vector3 scale;
        bool waits;
    };
    // The door shrinks the path on all axes, the slope only in z. The plain obstacle starts no
    // wait, so scale and auto state stay at 1 throughout.
    const Case cases[] = {{"door", Vector3(0.5f), true}, {"slope", {1, 1, 0.5f}, true}, {"obstacle", Vector3(1), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        GameObject* o = obstacle(c.layer, 1.5f);
        setPath({{0, -1, 0}, {0, -1, 1}, {0, -1, 0}});
        robot->autoRun = true;
        // Set by hand so that each case starts its timeline from the same point.
        robot->_autoState = 1;
        robot->_autoStateWaitTime = 0;
        robot->state = Robot::Walking;
        h.step(2);
        EXPECT_EQ(robot->_currColliderLayer, LayerMask::nameToLayer(c.layer));
        engine::destroyImmediate(o);  // the reaction goes by the layer seen
        h.stepSeconds(1.9f);
        EXPECT_EQ(path->transform().localScale(), Vector3(1));  // the reaction delay
        // This crosses the two-second mark, where the scale changes and the auto state goes to 3.
        // The scale then holds for about five seconds, and the last 0.1 step sees it back at 1.
        h.stepSeconds(0.15f);
        EXPECT_EQ(path->transform().localScale(), c.waits ? c.scale : Vector3(1));
        EXPECT_EQ(robot->_autoState, c.waits ? 3 : 1);
        h.stepSeconds(5);
        EXPECT_EQ(path->transform().localScale(), c.waits ? c.scale : Vector3(1));
        h.stepSeconds(0.1f);
        EXPECT_EQ(path->transform().localScale(), Vector3(1));
        EXPECT_EQ(robot->_autoState, 1);
        robot->state = Robot::Idle;
        h.step();
    }
}

TEST_F(RobotRig, TheProbeReportsTheNearestObstacleAndIgnoresTheRobot) {
    EXPECT_EQ(robot->checkFront(), -1);  // its own colliders are on "enemy"
    obstacle("door", 2.2f);              // made first: the engine may report it first
    // The near faces are at 2.0 for the door and 1.0 for the slope, so the slope must win although
    // it was added later.
    obstacle("slope", 1.2f);
    h.step();
    EXPECT_EQ(robot->checkFront(), LayerMask::nameToLayer("slope"));
}

// `a` stays at 0, so the x angles differ by 60 in the first call and by 280 in the second. The
// angle counts as read back, not as the shorter turn of 80, and a null transform gives false.
TEST(RobotTransforms, CheckTransformsComparesTheXAngles) {
    engine::testing::Harness h;
    Transform& a = h.scene().createObject("a")->transform();
    Transform& b = h.scene().createObject("b")->transform();
    b.setLocalEulerAngles({60, 0, 0});
    EXPECT_FALSE(Robot::checkTransforms(&a, &b));
    b.setLocalEulerAngles({-80, 0, 0});  // read back as 280
    EXPECT_TRUE(Robot::checkTransforms(&a, &b));
    EXPECT_FALSE(Robot::checkTransforms(&a, nullptr));
}

}  // namespace
