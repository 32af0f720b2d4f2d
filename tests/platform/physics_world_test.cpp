/*
 * Exercises the physics world through scenes built in code, scene files and JSON snippets. Most
 * tests follow one pattern: place bodies, advance the simulation, then compare resting heights,
 * recorded events or contact counts with values that follow from the geometry. Steps come either
 * from the harness, which drives the running scene, or from direct simulate() calls on a world
 * whose automatic stepping is off. The determinism and convex contact tests instead compare two
 * simulations with each other.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Mesh.h"
#include "platform/testing/Harness.h"
#include "tests/platform/physics_support.h"

using namespace engine;
using namespace physics_test;

TEST(PhysicsWorld, ManualSteppingWithAutomaticSteppingOff) {
    engine::testing::Harness h;
    GameObject* ground = makeFloor(h.scene());
    auto* log = ground->addComponent<EventLog>();
    GameObject* b = makeBox(h.scene(), "box", {0, 2, 0}, {1, 1, 1}, true);
    EXPECT_TRUE(Physics::autoSimulation());
    Physics::setAutoSimulation(false);
    EXPECT_FALSE(Physics::autoSimulation());
    // With automatic stepping off, 60 harness steps must leave the box exactly at its starting
    // height.
    h.step(60);
    EXPECT_FLOAT_EQ(b->transform().position().y, 2);
    long before = Physics::world()->stepCount();
    for (int i = 0; i < 100; ++i) Physics::simulate(0.02f);
    EXPECT_EQ(Physics::world()->stepCount() - before, 100);
    // The box is 1 high and the floor's top is at 0, so its centre comes to rest at 0.5.
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(log->count("collisionEnter"), 1);  // events come with manual steps too
    Physics::simulate(0);                        // nothing for an empty step
    // NaN compares false with everything, so a plain "dt <= 0" test would let it through. The
    // count still being 100 below covers both this call and the zero step.
    Physics::simulate(NAN);
    EXPECT_EQ(Physics::world()->stepCount() - before, 100);
    // Lifted clear of the floor again, so that a fall below 2.9 shows automatic stepping has
    // resumed.
    b->transform().setPosition({0, 3, 0});
    Physics::setAutoSimulation(true);
    h.step(30);
    EXPECT_LT(b->transform().position().y, 2.9f);
}

TEST(PhysicsWorld, ASecondSceneIsAnIndependentWorld) {
    engine::testing::Harness h;
    GameObject* real = makeBox(h.scene(), "box", {0, 2, 0}, {1, 1, 1}, true);
    Scene preview("preview", true);
    makeFloor(preview);
    GameObject* ghost = makeBox(preview, "box", {0, 2, 0}, {1, 1, 1}, true);
    PhysicsWorld& w = preview.system<PhysicsWorld>();
    // Leaves the loop below as the one thing that advances this world; the harness steps later in
    // the test must not be needed for the box to settle.
    w.autoSimulation = false;
    EXPECT_NE(&w, Physics::world());
    for (int i = 0; i < 300; ++i) w.simulate(0.02f);
    EXPECT_NEAR(ghost->transform().position().y, 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(real->transform().position().y, 2);  // the running scene did not move
    RaycastHit hit;
    ASSERT_TRUE(w.raycast({0, 10, 0}, math::down, hit));
    // Both boxes have the same name and the same x and z, so the object's address is what tells
    // which world answered.
    EXPECT_EQ(&hit.collider->gameObject(), ghost);
    // The static call asks the running scene's world. The ray runs sideways at height 10, far
    // above the box at 2, so it must find nothing.
    EXPECT_FALSE(Physics::raycast({0, 10, 0}, {1, 0, 0}, hit));
    h.step(30);
    EXPECT_LT(real->transform().position().y, 1.5f);  // no floor in the running scene
    EXPECT_NEAR(ghost->transform().position().y, 0.5f, 0.02f);
}

namespace {

// Drives a kinematic paddle on a fixed path each physics step.
class Paddle : public Behaviour {
public:
    // Must be set before the first physics step, as fixedUpdate() uses it unchecked.
    RigidBody* rb = nullptr;
    float t = 0;
    void fixedUpdate() override {
        // Time is summed from fixed steps and not read from a clock, so the path, a swing between
        // x = -3 and 3, is the same in each run.
        t += Time::fixedDeltaTime();
        rb->movePosition({std::sin(t * 2) * 3, 0.5f, 0});
    }
};

// Positions and rotations run in parallel, one pair per tracked body in creation order; events is
// the total over the tracked bodies and the trigger zone.
struct Outcome {
    std::vector<Vector3> positions;
    std::vector<Quaternion> rotations;
    int events = 0;
};

// Builds a crowded scene from constants alone, with no random input, and runs it in a harness of
// its own, so two calls start from the same state.
Outcome simulateScene() {
    engine::testing::Harness h;
    makeFloor(h.scene());
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 40; ++i) {
        // Spreads the bodies over 5 columns in x and 4 rows in z. For example, i = 7 gives x = 0,
        // z = -0.5 and height 4.1. From i = 20 the grid repeats, 20 * 0.3 = 6 higher, so later
        // bodies fall onto earlier ones.
        float x = static_cast<float>(i % 5) - 2, z = static_cast<float>((i / 5) % 4) - 1.5f;
        GameObject* g = i % 3 == 0 ? makeSphere(h.scene(), "s", {x * 1.1f, 2.0f + i * 0.3f, z}, 0.45f, true)
                                   : makeBox(h.scene(), "b", {x * 1.1f, 2.0f + i * 0.3f, z}, {0.9f, 0.9f, 0.9f}, true);
        g->transform().setEulerAngles({i * 7.0f, i * 13.0f, 0});
        g->addComponent<EventLog>();
        bodies.push_back(g);
    }
    GameObject* paddle = makeBox(h.scene(), "paddle", {0, 0.5f, 0}, {0.5f, 1, 4}, true);
    auto* prb = paddle->getComponent<RigidBody>();
    prb->isKinematic = true;
    paddle->addComponent<Paddle>()->rb = prb;
    GameObject* anchor = makeSphere(h.scene(), "anchor", {0, 6, 3}, 0.3f, true);
    auto* j = anchor->addComponent<ConfigurableJoint>();
    // Limited on all three axes with a limit of 2, so the sphere can move some way before the
    // joint acts; the sideways speed given below carries it towards that limit.
    j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Limited;
    j->linearLimit.limit = 2;
    anchor->getComponent<RigidBody>()->setVelocity({4, 0, 0});
    anchor->addComponent<EventLog>();
    GameObject* zone = makeBox(h.scene(), "zone", {0, 1, 0}, {3, 2, 3}, false);
    // A trigger reports overlaps without blocking, so bodies fall through this volume, from y = 0
    // to 2, and add trigger events to the total.
    zone->getComponent<Collider>()->isTrigger = true;
    auto* zoneLog = zone->addComponent<EventLog>();
    bodies.push_back(anchor);
    // The loop watches the world's own step count rather than counting harness steps, so the
    // result is taken by physics steps done.
    PhysicsWorld* w = Physics::world();
    while (w->stepCount() < 1000) h.step();
    Outcome r;
    for (GameObject* g : bodies) {
        r.positions.push_back(g->transform().position());
        r.rotations.push_back(g->transform().rotation());
        r.events += static_cast<int>(g->getComponent<EventLog>()->entries.size());
    }
    r.events += static_cast<int>(zoneLog->entries.size());
    return r;
}

}  // namespace

TEST(PhysicsWorld, SameSceneAndInputsGiveBitIdenticalPositionsAfter1000Steps) {
    Outcome a = simulateScene();
    Outcome b = simulateScene();
    // Must hold before the memcmp calls, which take their length from the first outcome alone.
    // Rotations are pushed together with positions, so this check covers them too.
    ASSERT_EQ(a.positions.size(), b.positions.size());
    // Compares bytes, so a difference in the last bit of one float fails, which a tolerance would
    // hide.
    EXPECT_EQ(0, std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(Vector3)));
    EXPECT_EQ(0, std::memcmp(a.rotations.data(), b.rotations.data(), a.rotations.size() * sizeof(Quaternion)));
    EXPECT_EQ(a.events, b.events);
    // Two runs in which nothing touched would also be equal; this makes sure there was real
    // contact work to repeat.
    EXPECT_GT(a.events, 100);
}

// Two convex hulls along a path that brings them close: the step may leave out the closest-point test of
// a pair it can show is too far apart for a contact point, and must still find the first contact at the
// pose where a world made afresh at that pose finds one (or none along the whole path). Paths straight
// in, turning corner first, sliding past just out of reach and just in reach, and two slivers.
TEST(PhysicsWorld, ConvexPairsFirstTouchWhereAFreshWorldFindsContact) {
    auto cube = Mesh::primitive(PrimitiveType::Cube);
    auto sliver = std::make_shared<Mesh>();
    // Six points: a right triangle at z = 0 and again at 0.06, making a thin wedge once a convex
    // hull is put round them. No triangles are filled in.
    for (float z : {0.0f, 0.06f})
        for (Vector3 p : {Vector3(-0.5f, -0.4f, z), Vector3(0.5f, -0.4f, z), Vector3(-0.5f, 0.4f, z)})
            sliver->vertices.push_back(p);
    sliver->recalculateBounds();
    struct Path {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vector3 from, to;
        Vector3 turnAxis;
        // Adds up over the 150 steps: 9 makes 1350 degrees, nearly four turns, while 0.01 ends at
        // a tilt of just 1.5.
        float degreesPerStep;
        bool touches;  // whether the path is meant to reach contact at all
    } paths[] = {
        {"face to face", cube, {1.25f, 0, 0}, {0.95f, 0, 0}, {0, 1, 0}, 0, true},
        {"turning, corner first", cube, {1.6f, 0.2f, 0.1f}, {0.9f, 0.2f, 0.1f}, {1, 1, 0}, 9, true},
        {"sliding past out of reach", cube, {1.05f, 0, -2}, {1.05f, 0, 2}, {0, 1, 0}, 0, false},
        {"sliding past in reach", cube, {1.012f, 0, -2}, {1.012f, 0, 2}, {0, 0, 1}, 0.01f, true},
        {"slivers", sliver, {0.3f, 0.2f, 0.5f}, {0.3f, 0.2f, 0.0f}, {0.3f, 1, 0.2f}, 4, true},
    };
    auto make = [](Scene& s, const char* name, const std::shared_ptr<Mesh>& mesh, Vector3 pos, Quaternion rot,
                   bool kinematic) {
        GameObject* g = s.createObject(name);
        g->transform().setPosition(pos);
        g->transform().setRotation(rot);
        auto* c = g->addComponent<MeshCollider>();
        c->sharedMesh = mesh;
        c->convex = true;
        auto* b = g->addComponent<RigidBody>();
        // Without gravity the dynamic body stays at the origin until something touches it, so each
        // pose is fully known.
        b->useGravity = false;
        b->isKinematic = kinematic;
        return g;
    };
    constexpr int kSteps = 150;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        Vector3 axis = glm::normalize(path.turnAxis);
        // Works out the pose from k directly instead of adding up increments, so the fresh and the
        // running world get exactly the same floats for the same k. At k = 75 the body is halfway
        // along.
        auto pose = [&](int k) {
            float t = static_cast<float>(k) / kSteps;
            return std::make_pair(path.from + (path.to - path.from) * t,
                                  glm::angleAxis(glm::radians(path.degreesPerStep * k), axis));
        };
        // The reference answer: a new world holding just the two bodies at pose k, stepped once,
        // so nothing remembered from earlier poses can influence it.
        auto freshTouch = [&](int k) {
            Scene s("fresh", true);
            s.system<PhysicsWorld>().autoSimulation = false;
            make(s, "a", path.mesh, Vector3(0), math::identity, false);
            auto [p, q] = pose(k);
            make(s, "b", path.mesh, p, q, true);
            s.system<PhysicsWorld>().simulate(0.02f);
            return s.system<PhysicsWorld>().stats().contactPoints > 0;
        };
        // Stays -1 if no pose touches. Both searches stop at their first contact and use the same
        // marker, so "never" also compares equal.
        int expected = -1;
        for (int k = 0; k <= kSteps && expected < 0; ++k)
            if (freshTouch(k)) expected = k;
        // Checks the path itself: without this, a path that wrongly never touched would pass, with
        // -1 on both sides.
        EXPECT_EQ(expected >= 0, path.touches);

        // The same poses again, but in one world that lives through the whole path, so whatever it
        // keeps between steps is put to the test.
        Scene s("running", true);
        PhysicsWorld& w = s.system<PhysicsWorld>();
        w.autoSimulation = false;
        GameObject* a = make(s, "a", path.mesh, Vector3(0), math::identity, false);
        GameObject* b = make(s, "b", path.mesh, pose(0).first, pose(0).second, true);
        int found = -1;
        for (int k = 0; k <= kSteps && found < 0; ++k) {
            auto [p, q] = pose(k);
            b->transform().setPosition(p);
            b->transform().setRotation(q);
            w.simulate(0.02f);
            if (w.stats().contactPoints > 0) found = k;
        }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(a->transform().position(), Vector3(0));  // nothing pushed it before the contact
    }
}

TEST(PhysicsWorld, SceneFileBodiesCollidersAndJointsLoadAndSimulate) {
    // Comes before the load because the file's "zone" and "cart" objects are expected to carry
    // event logs.
    registerTestTypes();
    engine::testing::Harness h;
    ASSERT_TRUE(h.load("tests/physics_scene")) << h.loadError();
    auto* rb = h.component<RigidBody>("cart");
    ASSERT_TRUE(rb);
    EXPECT_FLOAT_EQ(rb->mass, 3);
    EXPECT_FLOAT_EQ(rb->drag, 0.1f);
    EXPECT_FLOAT_EQ(rb->angularDrag, 0.5f);
    EXPECT_FLOAT_EQ(rb->maxAngularVelocity, 20);
    EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
    EXPECT_EQ(rb->collisionDetectionMode, CollisionDetectionMode::Continuous);
    auto* ground = h.component<BoxCollider>("ground");
    ASSERT_TRUE(ground && ground->material);
    EXPECT_FLOAT_EQ(ground->material->dynamicFriction, 0.02f);
    EXPECT_EQ(ground->material->frictionCombine, PhysicMaterialCombine::Minimum);
    EXPECT_EQ(h.find("ground")->layer(), LayerMask::nameToLayer("ground"));
    auto* wheel = h.component<CapsuleCollider>("cart/wheel");
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->direction, 2);
    // The wheel is a child of the cart, and its collider belongs to the cart's body.
    EXPECT_EQ(wheel->attachedRigidbody(), rb);
    auto* joint = h.component<ConfigurableJoint>("pendulum");
    ASSERT_TRUE(joint);
    EXPECT_EQ(joint->angularYMotion, ConfigurableJointMotion::Free);
    EXPECT_FLOAT_EQ(joint->linearLimit.limit, 1);
    EXPECT_FLOAT_EQ(joint->xDrive.maximumForce, 100);
    auto* hinge = h.component<HingeJoint>("door");
    ASSERT_TRUE(hinge);
    EXPECT_TRUE(hinge->useMotor);
    EXPECT_FLOAT_EQ(hinge->limits.max, 45);
    EXPECT_TRUE(h.component<MeshCollider>("rock")->sharedMesh);

    h.stepSeconds(3);
    GameObject* cart = h.find("cart");
    EXPECT_NEAR(cart->transform().position().y, 0.25f, 0.03f);  // resting on its wheel's capsule
    auto* zoneLog = h.component<EventLog>("zone");
    EXPECT_EQ(zoneLog->count("triggerEnter"), 2);  // the cart's box and wheel
    // The other side of the same two overlaps: the log on the cart hears of its child's collider
    // as well as its own.
    EXPECT_EQ(h.component<EventLog>("cart")->count("triggerEnter"), 2);
    // The joint's limit is 1, measured here from (5, 4, 0); 0.05 is allowed for solver slack.
    EXPECT_LE(glm::length(h.find("pendulum")->transform().position() - Vector3(5, 4, 0)), 1.05f);
    EXPECT_NEAR(hinge->angle(), 45, 3);  // the motor turned the door to its limit
    EXPECT_NEAR(h.find("door")->transform().position().y, 1, 1e-3f);
    EXPECT_LT(glm::length(h.find("rock")->transform().position() - Vector3(8, 2, 0)), 1e-3f);
}

// Each case loads one faulty component and looks for a fragment of the error text, either the path
// of the bad field or a description of what was wanted. The index 0 in the paths is there because
// the component is the first in its list.
TEST(PhysicsWorld, BadPhysicsFieldsInFilesAreClearErrors) {
    struct Case {
        const char* component;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"type": "RigidBody", "constraints": "FreezeSideways"})", "/components/0/constraints"},
        {R"({"type": "RigidBody", "constraints": 3})", "constraint flags"},
        {R"({"type": "ConfigurableJoint", "linearLimit": {"limt": 1}})", "/components/0/linearLimit/limt"},
        {R"({"type": "HingeJoint", "motor": 5})", "a motor object"},
        {R"({"type": "BoxCollider", "size": [1, 2]})", "/components/0/size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        engine::testing::Harness h;
        Scene s("bad", true);
        // The prefix leaves the component list, the object, the object list and the root open; the
        // closing string ends them in that order.
        std::string text = std::string(R"({"name": "bad", "objects": [{"name": "o", "components": [)") + c.component +
                           "]}]}";
        try {
            loadSceneText(s, text, "assets/tests/bad.json");
            // Reached only if the load did not throw, which is itself the failure.
            ADD_FAILURE() << "loaded";
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("assets/tests/bad.json"), std::string::npos);
        }
    }
    // A missing material is handled differently from a bad field: null and a log message, with no
    // exception.
    EXPECT_EQ(PhysicMaterial::load("tests/no_such_material"), nullptr);
    EXPECT_TRUE(Log::contains("physics material not found"));
}

TEST(PhysicsWorld, InstantiatedBodiesCopyTheirSettingsAndSimulateApart) {
    engine::testing::Harness h;
    makeFloor(h.scene());
    GameObject* a = makeBox(h.scene(), "a", {0, 2, 0}, {1, 1, 1}, true);
    auto* rb = a->getComponent<RigidBody>();
    rb->mass = 4;
    rb->constraints = RigidbodyConstraints::FreezeRotation;
    a->getComponent<BoxCollider>()->isTrigger = false;
    GameObject* b = instantiate(*a);
    // Moved before any step runs, so the copy never gets simulated overlapping its original. Three
    // units apart, neither should push the other, which the x checks below confirm.
    b->transform().setPosition({3, 5, 0});
    auto* rb2 = b->getComponent<RigidBody>();
    ASSERT_TRUE(rb2);
    EXPECT_FLOAT_EQ(rb2->mass, 4);
    EXPECT_EQ(rb2->constraints, RigidbodyConstraints::FreezeRotation);
    EXPECT_NE(rb2, rb);
    h.stepSeconds(3);
    EXPECT_NEAR(a->transform().position().x, 0, 1e-3f);
    EXPECT_NEAR(b->transform().position().x, 3, 1e-3f);
    EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);
    // The floor has a collider but no rigid body, so it is not counted.
    EXPECT_EQ(Physics::world()->bodyCount(), 2);
}

TEST(PhysicsWorld, DebugLinesOutlineTheColliders) {
    engine::testing::Harness h;
    GameObject* box = makeBox(h.scene(), "box", {2, 1, 0}, {1, 2, 1}, false);
    GameObject* ball = makeSphere(h.scene(), "ball", {-3, 1, 0}, 0.5f, true);
    ball->getComponent<RigidBody>()->isKinematic = true;
    auto lines = Physics::debugLines();
    // A box has 12 edges, so its outline alone needs at least that many lines.
    ASSERT_GE(lines.size(), 12u);
    int green = 0, blue = 0;
    for (auto& l : lines) {
        green += l.color == Color(0, 1, 0, 1);
        blue += l.color.b > 0.9f && l.color.r < 0.5f;
    }
    EXPECT_GE(green, 12);  // the static box
    EXPECT_GT(blue, 0);    // the kinematic ball
    // One volume around both colliders: x from -3.5 to 2.5 and y from 0 to 2.
    math::Bounds all = box->getComponent<Collider>()->bounds();
    all.encapsulate(ball->getComponent<Collider>()->bounds());
    for (auto& l : lines) {
        for (const Vector3& p : {l.from, l.to}) {
            // Clamping at zero drops the axes on which the point is inside, leaving the overshoot
            // past the upper corner. A point at x = 2.53 gives 0.03 and passes; the next line does
            // the same for the lower corner.
            EXPECT_LE(glm::length(glm::max(p - all.max(), Vector3(0))), 0.05f);
            EXPECT_LE(glm::length(glm::max(all.min() - p, Vector3(0))), 0.05f);
        }
    }
}
