/*
 * Builds small scenes, advances them and checks where rigid bodies end up, covering resting, moves
 * made by code, forces, frozen axes, sleep and bad numbers. A test makes a harness with its own
 * scene, adds colliders and a RigidBody, lets time pass, then reads the transform, the body or a
 * ray cast. Time passes in two ways: the harness runs frames with the physics steps that fall in
 * them, or auto simulation is turned off and Physics::simulate runs single steps of 0.02 s, which
 * makes exact arithmetic possible. Tolerances are tight where a value follows from such arithmetic
 * and wider where contacts settle.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"
#include "tests/platform/physics_support.h"

using namespace engine;
using namespace physics_test;

TEST(PhysicsBody, DroppedShapesComeToRestOnTheFloorAtTheirHeight) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> add;
        Vector3 scale;
        // Height of the object's origin at rest, which is half the shape's height less its centre
        // offset. The tall box is 2 units high, so 1.0; the offset box has half height 0.5 and its
        // centre 0.5 above the origin, so 0.0.
        float restY;
    };
    const Case cases[] = {
        {"unit box", [](GameObject& g) { g.addComponent<BoxCollider>(); }, {1, 1, 1}, 0.5f},
        {"box scaled tall", [](GameObject& g) { g.addComponent<BoxCollider>(); }, {1, 2, 1}, 1.0f},
        {"box with a centre offset", [](GameObject& g) { g.addComponent<BoxCollider>()->center = {0, 0.5f, 0}; },
         {1, 1, 1}, 0.0f},
        {"sphere scaled twice", [](GameObject& g) { g.addComponent<SphereCollider>(); }, {2, 2, 2}, 1.0f},
        {"upright capsule", [](GameObject& g) { g.addComponent<CapsuleCollider>(); }, {1, 1, 1}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::testing::Harness h;
        makeFloor(h.scene());
        GameObject* g = h.scene().createObject("body");
        g->transform().setPosition({0, 3, 0});
        g->transform().setLocalScale(c.scale);
        c.add(*g);
        auto* rb = g->addComponent<RigidBody>();
        // An upright capsule balances on its round end, and tipping over would leave it lower than
        // 1.0, so its rotation is frozen. The name is wrapped in a std::string because comparing
        // two const char pointers would compare addresses, not text.
        if (std::string(c.name) == "upright capsule") rb->constraints = RigidbodyConstraints::FreezeRotation;
        // The longest fall here is from 3 to 0, about 0.8 s under normal gravity; the rest of the
        // time is for settling.
        h.stepSeconds(3);
        EXPECT_NEAR(g->transform().position().y, c.restY, 0.02f);
        EXPECT_NEAR(g->transform().position().x, 0, 1e-3f);
        EXPECT_LT(glm::length(rb->velocity()), 0.05f);
    }
}

TEST(PhysicsBody, BodyUnderATransformedParentWritesItsWorldPose) {
    engine::testing::Harness h;
    makeFloor(h.scene());
    GameObject* holder = h.scene().createObject("holder");
    holder->transform().setPosition({5, 2, 0});
    // The quarter turn swaps the parent's x and z axes and the scale doubles its lengths, so a
    // world pose written back as a local one would land far from x 5, z 1.
    holder->transform().setEulerAngles({0, 90, 0});
    holder->transform().setLocalScale({2, 2, 2});
    GameObject* g = makeBox(h.scene(), "piece", {5, 4, 1}, {0.5f, 0.5f, 0.5f}, true, &holder->transform());
    h.stepSeconds(3);
    // Scaled by the parent the box is 1 unit tall; it lands where it was dropped.
    Vector3 p = g->transform().position();
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_NEAR(p.x, 5, 1e-3f);
    EXPECT_NEAR(p.z, 1, 1e-3f);
    // Simulation must not detach the body from its parent in order to place it.
    EXPECT_EQ(g->transform().parent(), &holder->transform());
}

// Poses are written to transforms of bodies that physics already holds. The next step must take
// them over instead of overwriting them with the poses it had before, for a dynamic body, a
// kinematic one and one moved through its parent.
TEST(PhysicsBody, TransformsMovedByCodeMoveTheirBodies) {
    engine::testing::Harness h;
    makeFloor(h.scene());
    GameObject* dyn = makeBox(h.scene(), "dynamic", {0, 0.5f, 0}, {1, 1, 1}, true);
    GameObject* kin = makeBox(h.scene(), "kinematic", {10, 0.5f, 0}, {1, 1, 1}, true);
    kin->getComponent<RigidBody>()->isKinematic = true;
    GameObject* holder = h.scene().createObject("holder");
    GameObject* carried = makeBox(h.scene(), "carried", {-10, 0.5f, 0}, {1, 1, 1}, true, &holder->transform());
    // The bodies are built and settled first, so the writes below change existing bodies rather
    // than set starting poses.
    h.stepSeconds(1);

    dyn->transform().setPosition({0, 5, 0});
    kin->transform().setPosition({10, 0.5f, 8});
    holder->transform().setPosition({0, 0, 6});  // carries its child body along
    h.step(1);
    EXPECT_GT(dyn->transform().position().y, 4.5f);  // starts falling from where it was put
    RaycastHit hit;
    // The transform alone would show the new position in any case; a ray cast down at z 8 finds
    // the box only if its collider moved there too.
    ASSERT_TRUE(Physics::raycast({10, 5, 8}, math::down, hit));
    EXPECT_EQ(&hit.collider->gameObject(), kin);
    EXPECT_NEAR(carried->transform().position().z, 6, 1e-3f);
    ASSERT_TRUE(Physics::raycast({-10, 5, 6}, math::down, hit));
    EXPECT_EQ(&hit.collider->gameObject(), carried);
    // Falling the 4.5 units from 5 to 0.5 takes just under a second, which leaves about one more
    // to settle.
    h.stepSeconds(2);
    EXPECT_NEAR(dyn->transform().position().y, 0.5f, 0.02f);
}

TEST(PhysicsBody, KinematicMovePositionSweepsAndPushes) {
    engine::testing::Harness h;
    makeFloor(h.scene());
    GameObject* pusher = makeBox(h.scene(), "pusher", {-2, 0.5f, 0}, {1, 1, 1}, true);
    auto* prb = pusher->getComponent<RigidBody>();
    prb->isKinematic = true;
    GameObject* crate = makeBox(h.scene(), "crate", {0, 0.5f, 0}, {1, 1, 1}, true);
    h.step(5);
    struct Mover : Behaviour {
        RigidBody* rb = nullptr;
        // Moves at 2 units per second, which is 0.04 in a step of 0.02 s, so two seconds carry the
        // pusher from x -2 to x 2.
        void fixedUpdate() override { rb->movePosition(rb->position() + Vector3(2, 0, 0) * Time::fixedDeltaTime()); }
    };
    // The pointer is set before the next step runs, since fixedUpdate uses it without a null
    // check.
    pusher->addComponent<Mover>()->rb = prb;
    h.stepSeconds(2);
    EXPECT_NEAR(pusher->transform().position().x, 2, 0.1f);  // the transform follows the swept body
    // Both boxes are 1 unit wide, so a crate still touching the pusher at x 2 has its centre near
    // 3. A pusher that jumped through the crate would leave it near 0.
    EXPECT_GT(crate->transform().position().x, 2.5f);          // and the crate was pushed ahead of it
}

// A dynamic body moved each step to where its velocity takes it is placed there and then still moves on
// by that velocity: it covers twice the distance of the velocity alone.
TEST(PhysicsBody, DynamicMovePositionStillIntegratesVelocity) {
    engine::testing::Harness h;
    GameObject* g = makeBox(h.scene(), "dart", {0, 5, 0}, {0.2f, 0.2f, 0.2f}, true);
    auto* rb = g->getComponent<RigidBody>();
    // With gravity off the velocity stays at 3 along x, so the distance along x can be worked out
    // by hand.
    rb->useGravity = false;
    h.step();
    rb->setVelocity({3, 0, 0});
    struct Mover : Behaviour {
        RigidBody* rb = nullptr;
        // The target is 3 * 0.02 = 0.06 ahead of the body. Integrating the velocity adds another
        // 0.06, so a step covers 0.12 and the 50 steps of one second cover 6.
        void fixedUpdate() override { rb->movePosition(rb->position() + rb->velocity() * Time::fixedDeltaTime()); }
    };
    g->addComponent<Mover>()->rb = rb;
    float x0 = rb->position().x;
    h.stepSeconds(1);
    EXPECT_NEAR(rb->position().x - x0, 6, 0.3f);
    EXPECT_NEAR(rb->velocity().x, 3, 1e-3f) << "the move leaves the velocity alone";
}

TEST(PhysicsBody, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float expectedVx;  // mass 2, push 10 along x, one step of 0.02 s
    };
    // Force gives 10 / 2 * 0.02 = 0.1 and Acceleration leaves out the mass, 10 * 0.02 = 0.2.
    // Impulse leaves out the time, 10 / 2 = 5, and VelocityChange leaves out both, 10.
    const Case cases[] = {{ForceMode::Force, 0.1f},
                          {ForceMode::Acceleration, 0.2f},
                          {ForceMode::Impulse, 5.0f},
                          {ForceMode::VelocityChange, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        engine::testing::Harness h;
        GameObject* g = makeBox(h.scene(), "b", {0, 0, 0}, {1, 1, 1}, true);
        auto* rb = g->getComponent<RigidBody>();
        rb->mass = 2;
        rb->useGravity = false;
        // From here time moves by the simulate calls alone, so exactly one step separates the push
        // from the first check.
        Physics::setAutoSimulation(false);
        rb->addForce({10, 0, 0}, c.mode);
        Physics::simulate(0.02f);
        EXPECT_NEAR(rb->velocity().x, c.expectedVx, 1e-4f);
        // Forces last one step; impulses once.
        Physics::simulate(0.02f);
        // A force kept for a second step would show here as a doubled value, 0.2 instead of 0.1 in
        // the first case.
        EXPECT_NEAR(rb->velocity().x, c.expectedVx, 1e-4f);
    }
}

TEST(PhysicsBody, TorqueAndForceAtPositionSpinTheBody) {
    engine::testing::Harness h;
    GameObject* g = makeBox(h.scene(), "b", {0, 0, 0}, {1, 1, 1}, true);
    auto* rb = g->getComponent<RigidBody>();
    rb->useGravity = false;
    // Damping would take a little off the spin of 1 that is expected after the step.
    rb->angularDrag = 0;
    Physics::setAutoSimulation(false);
    // VelocityChange leaves out the inertia, so the spin about y becomes the given 1 whatever the
    // size of the box.
    rb->addTorque({0, 1, 0}, ForceMode::VelocityChange);
    Physics::simulate(0.02f);
    EXPECT_NEAR(rb->angularVelocity().y, 1, 1e-4f);
    // Clears the spin from the first half, so that the sign checked below comes from the push
    // alone.
    rb->setAngularVelocity({0, 0, 0});
    // The arm is (1, 0, 0) and the push (0, 0, 1); their cross product is (0, -1, 0), hence the
    // negative spin. The push also moves the body along z as it would through the centre.
    rb->addForceAtPosition({0, 0, 1}, {1, 0, 0}, ForceMode::Impulse);  // off-centre push turns about -y
    Physics::simulate(0.02f);
    EXPECT_LT(rb->angularVelocity().y, -0.1f);
    EXPECT_NEAR(rb->velocity().z, 1, 1e-4f);
}

// A body turned by code answers a torque with the inertia of its new rotation at the very next step, as
// one made at that rotation does: by the body's own setter or through its transform.
TEST(PhysicsBody, ATurnedBodyTurnsWithTheInertiaOfItsNewRotation) {
    const Quaternion turned = math::euler({0, 90, 0});
    for (bool bySetter : {true, false}) {
        SCOPED_TRACE(bySetter ? "RigidBody::setRotation" : "Transform::setRotation");
        engine::testing::Harness h;
        Physics::setAutoSimulation(false);
        // Three different side lengths give three different moments of inertia. With a cube the
        // turn would change nothing and the test could not fail.
        GameObject* made = makeBox(h.scene(), "made", {-5, 0, 0}, {1, 2, 4}, true);
        // This body is turned before the first step, so it is built at the new rotation and serves
        // as the reference for the other one.
        made->transform().setRotation(turned);
        GameObject* moved = makeBox(h.scene(), "moved", {5, 0, 0}, {1, 2, 4}, true);
        std::vector<RigidBody*> bodies{made->getComponent<RigidBody>(), moved->getComponent<RigidBody>()};
        for (RigidBody* rb : bodies) {
            rb->useGravity = false;
            rb->angularDrag = 0;
        }
        // Builds both bodies while the second is still unturned, so that its inertia is first
        // worked out for the old rotation.
        Physics::simulate(0.02f);
        if (bySetter) bodies[1]->setRotation(turned);
        else moved->transform().setRotation(turned);
        // For sides 1, 2, 4 the moments about x and z are in the ratio 2² + 4² = 20 to 1² + 2² =
        // 5, and the quarter turn about y swaps them. A body still using its old inertia would
        // answer with x and z exchanged.
        for (RigidBody* rb : bodies) rb->addTorque({1, 0, 1});
        Physics::simulate(0.02f);
        const Vector3 a = bodies[0]->angularVelocity(), b = bodies[1]->angularVelocity();
        // Two bodies that did not turn at all would also agree, so the reference must be shown to
        // spin.
        EXPECT_GT(glm::length(a), 1e-3f);
        EXPECT_NEAR(a.x, b.x, 1e-6f);
        EXPECT_NEAR(a.y, b.y, 1e-6f);
        EXPECT_NEAR(a.z, b.z, 1e-6f);
    }
}

TEST(PhysicsBody, ConstraintsFreezeTheirAxes) {
    engine::testing::Harness h;
    GameObject* g = makeBox(h.scene(), "b", {0, 0, 0}, {1, 1, 1}, true);
    auto* rb = g->getComponent<RigidBody>();
    rb->useGravity = false;
    // FreezeRotation stands for the three rotation axes together, as the FreezeRotationY check
    // below shows, while y and z positions stay free.
    rb->constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation;
    EXPECT_TRUE(hasFlags(rb->constraints, RigidbodyConstraints::FreezeRotationY));
    EXPECT_FALSE(hasFlags(rb->constraints, RigidbodyConstraints::FreezePositionY));
    // Half a second at 3 units per second gives about 1.5 along y, and the 5 along the frozen x
    // axis must give exactly nothing.
    rb->setVelocity({5, 3, 0});
    rb->addTorque({10, 10, 10}, ForceMode::Impulse);
    h.stepSeconds(0.5f);
    Vector3 p = g->transform().position();
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_GT(p.y, 1.0f);
    EXPECT_LT(math::angle(g->transform().rotation(), math::identity), 1e-3f);
}

TEST(PhysicsBody, GravitySettingAndUseGravity) {
    engine::testing::Harness h;
    GameObject* a = makeBox(h.scene(), "a", {0, 0, 0}, {1, 1, 1}, true);
    GameObject* b = makeBox(h.scene(), "b", {5, 0, 0}, {1, 1, 1}, true);
    b->getComponent<RigidBody>()->useGravity = false;
    Physics::setAutoSimulation(false);
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));
    Physics::setGravity({0, -20, 0});
    Physics::simulate(0.02f);
    // One step under the new gravity: -20 * 0.02 = -0.4.
    EXPECT_NEAR(a->getComponent<RigidBody>()->velocity().y, -0.4f, 1e-4f);
    EXPECT_EQ(b->getComponent<RigidBody>()->velocity(), Vector3(0));
    b->getComponent<RigidBody>()->useGravity = true;
    Physics::simulate(0.02f);
    // The same -0.4 after one step with gravity on: the step spent without it is not made up for.
    EXPECT_NEAR(b->getComponent<RigidBody>()->velocity().y, -0.4f, 1e-4f);
}

TEST(PhysicsBody, DragSlowsAndMaxAngularVelocityCaps) {
    engine::testing::Harness h;
    GameObject* free = makeBox(h.scene(), "free", {0, 0, 0}, {1, 1, 1}, true);
    GameObject* dragged = makeBox(h.scene(), "dragged", {0, 0, 10}, {1, 1, 1}, true);
    for (GameObject* g : {free, dragged}) {
        auto* rb = g->getComponent<RigidBody>();
        rb->useGravity = false;
        rb->setVelocity({4, 0, 0});
        // Far above the limit of 7 that is checked at the end for the body without drag.
        rb->setAngularVelocity({0, 50, 0});
    }
    dragged->getComponent<RigidBody>()->drag = 2;
    h.stepSeconds(1);
    EXPECT_NEAR(free->getComponent<RigidBody>()->velocity().x, 4, 1e-4f);
    float v = dragged->getComponent<RigidBody>()->velocity().x;
    // Drag 2 over 0.02 s divides the speed by 1.04 in a step. After 50 steps 4 has become about
    // 0.56, and one step more or less would change it by about 0.02, outside the tolerance.
    EXPECT_NEAR(v, 4 * std::pow(1 / 1.04f, 50), 0.01f);  // 1/(1 + drag dt) per step
    EXPECT_LE(glm::length(free->getComponent<RigidBody>()->angularVelocity()), 7.0f + 1e-3f);
}

TEST(PhysicsBody, KinematicToggleAndZeroMass) {
    engine::testing::Harness h;
    GameObject* g = makeBox(h.scene(), "b", {0, 5, 0}, {1, 1, 1}, true);
    auto* rb = g->getComponent<RigidBody>();
    rb->isKinematic = true;
    h.stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(g->transform().position().y, 5);
    rb->isKinematic = false;
    rb->mass = 0;  // counts as a tiny mass, not as a static body
    h.stepSeconds(0.5f);
    // Half a second of free fall is about 1.2 units, so the body should be near 3.8. A zero mass
    // taken as static would have stayed at 5.
    EXPECT_LT(g->transform().position().y, 4.0f);
    EXPECT_FALSE(rb->isSleeping());
}

TEST(PhysicsBody, RestingBodiesFallAsleepAndWakeWhenTouched) {
    engine::testing::Harness h;
    makeFloor(h.scene());
    GameObject* g = makeBox(h.scene(), "b", {0, 0.5f, 0}, {1, 1, 1}, true);
    auto* rb = g->getComponent<RigidBody>();
    h.stepSeconds(4);
    EXPECT_TRUE(rb->isSleeping());
    rb->wakeUp();
    EXPECT_FALSE(rb->isSleeping());
    rb->sleep();
    EXPECT_TRUE(rb->isSleeping());
    rb->addForce({0, 500, 0});
    // Checked before a step runs, so it is addForce itself that wakes the body.
    EXPECT_FALSE(rb->isSleeping());
    h.step(2);
    EXPECT_GT(g->transform().position().y, 0.5f);
}

TEST(PhysicsBody, CentreOfMassFollowsTheColliders) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("b");
    g->transform().setPosition({1, 2, 3});
    g->addComponent<BoxCollider>()->center = {0, 1, 0};
    auto* rb = g->addComponent<RigidBody>();
    // No step has run yet; the centre of mass must already follow from the box, whose centre is 1
    // above the origin. In the world that is 2 + 1 = 3.
    EXPECT_NEAR(rb->centerOfMass().y, 1, 1e-6f);
    EXPECT_NEAR(rb->worldCenterOfMass().y, 3, 1e-5f);
    rb->setCenterOfMass({0, 0, 0});
    EXPECT_EQ(rb->centerOfMass(), Vector3(0));
    EXPECT_NEAR(rb->worldCenterOfMass().y, 2, 1e-5f);
    // The position is that of the object's origin and not of the centre of mass, so it stays at 2
    // whichever centre is in use.
    EXPECT_NEAR(rb->position().y, 2, 1e-5f);
    // Drops the centre set by hand and goes back to the one worked out from the colliders.
    rb->resetCenterOfMass();
    EXPECT_NEAR(rb->centerOfMass().y, 1, 1e-6f);
}

TEST(PhysicsBody, SleepingBodiesWakeWhenTheirSupportGoesOrMoves) {
    struct Case {
        const char* name;
        std::function<void(GameObject& floor)> act;
    };
    const Case cases[] = {
        {"floor destroyed", [](GameObject& f) { destroyImmediate(&f); }},
        {"floor deactivated", [](GameObject& f) { f.setActive(false); }},
        {"floor collider disabled", [](GameObject& f) { f.getComponent<Collider>()->setEnabled(false); }},
        {"floor moved down", [](GameObject& f) { f.transform().setPosition({0, -3, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::testing::Harness h;
        GameObject* floor = makeBox(h.scene(), "floor", {0, -0.5f, 0}, {4, 1, 4}, false);
        GameObject* g = makeBox(h.scene(), "b", {0, 0.5f, 0}, {1, 1, 1}, true);
        h.stepSeconds(2);
        // Needed for the test to mean something: a body still awake would fall without having to
        // be woken.
        ASSERT_TRUE(g->getComponent<RigidBody>()->isSleeping());
        c.act(*floor);
        h.stepSeconds(0.5f);
        // Half a second of fall takes the body from 0.5 to about -0.7. The floor moved to y -3 has
        // its top at -2.5, so it does not catch the body before this check.
        EXPECT_LT(g->transform().position().y, -0.3f);
    }
}

TEST(PhysicsBody, NonFiniteInputsAreIgnored) {
    engine::testing::Harness h;
    makeFloor(h.scene());
    GameObject* g = makeBox(h.scene(), "b", {0, 2, 0}, {1, 1, 1}, true);
    auto* rb = g->getComponent<RigidBody>();
    rb->mass = NAN;
    rb->setVelocity({NAN, 0, 0});
    rb->addForce({INFINITY, 0, 0}, ForceMode::Impulse);
    rb->setAngularVelocity({0, NAN, 0});
    rb->movePosition({NAN, 1, 1});
    // Runs steps with the bad values from the body's setters in place before the transform gets
    // its own bad one, so both ways in are tried.
    h.step(10);
    g->transform().setPosition({NAN, 0, 0});
    h.stepSeconds(2);
    Vector3 p = g->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // Besides staying finite, the box must land at its usual height, which shows that gravity and
    // contacts still work on it.
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    RaycastHit hit;
    // These queries start above the floor. A direction that is not a number, a zero direction and
    // a negative radius must each report no hit.
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {NAN, -1, 0}, hit));
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, 0, 0}, hit));
    EXPECT_FALSE(Physics::sphereCast({0, 5, 0}, -1, math::down, hit));
    EXPECT_TRUE(Physics::overlapSphere({0, 0, 0}, NAN).empty());
}

// A part whose size is not a finite number is built once as the smallest shape: the body still rests
// on its other part at the right height, with a finite pose, and falls asleep (a shape built again at
// every pass woke its body each time, and a shape that was not a number took the body with it).
TEST(PhysicsBody, PartsOfSizesThatAreNotNumbersAreBuiltOnceAsTheSmallestShape) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> add;
    };
    const Case cases[] = {
        {"box size not a number", [](GameObject& g) { g.addComponent<BoxCollider>()->size = {NAN, 1, 1}; }},
        {"box size infinite", [](GameObject& g) { g.addComponent<BoxCollider>()->size = {1, INFINITY, 1}; }},
        {"sphere radius not a number", [](GameObject& g) { g.addComponent<SphereCollider>()->radius = NAN; }},
        {"capsule height infinite", [](GameObject& g) { g.addComponent<CapsuleCollider>()->height = -INFINITY; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::testing::Harness h;
        makeFloor(h.scene());
        GameObject* crate = makeBox(h.scene(), "crate", {0, 1, 0}, {1, 1, 1}, true);
        // The odd part sits on a child without a body, so it joins the crate's body beside the
        // good box that carries the weight.
        GameObject* odd = h.scene().createObject("odd", &crate->transform());
        c.add(*odd);
        h.stepSeconds(4);
        Vector3 p = crate->transform().position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_NEAR(p.y, 0.5f, 0.03f);
        EXPECT_TRUE(crate->getComponent<RigidBody>()->isSleeping());
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({0, 5, 0}, math::down, hit));
        // The crate's top is at 0.5 + 0.5 = 1.0. A higher hit would mean that the odd part sticks
        // out of it.
        EXPECT_NEAR(hit.point.y, 1.0f, 0.03f);
    }
}

// A body not yet built in Bullet answers position() from its transform and centre of mass; the answer
// must be the very one Bullet gives once the body is built (same bits), whatever the body is made of.
TEST(PhysicsBody, PositionOfABodyNotYetBuiltIsTheOneBulletGivesOnceBuilt) {
    struct Case {
        const char* name;
        std::function<void(GameObject& body, Scene& s)> make;
    };
    // The cases differ in what settles the centre of mass: no collider, one or several parts, a
    // child's part, a mesh or a value set by hand. Many of the offsets, such as 0.3 or 0.7, have
    // no exact binary form, so sums done in another order can differ in their last bits.
    const Case cases[] = {
        {"no collider", [](GameObject&, Scene&) {}},
        {"box at its centre", [](GameObject& g, Scene&) { g.addComponent<BoxCollider>(); }},
        {"capsule with a centre offset",
         [](GameObject& g, Scene&) {
             auto* c = g.addComponent<CapsuleCollider>();
             c->center = {0, 0.9f, 0};
             c->height = 1.8f;
             c->radius = 0.3f;
         }},
        {"sphere off centre beside a trigger",
         [](GameObject& g, Scene&) {
             g.addComponent<SphereCollider>()->center = {0.3f, -0.7f, 0.11f};
             auto* t = g.addComponent<BoxCollider>();
             t->isTrigger = true;
             t->center = {2, 2, 2};
         }},
        {"centre of mass set",
         [](GameObject& g, Scene&) {
             g.addComponent<BoxCollider>();
             g.getComponent<RigidBody>()->setCenterOfMass({0.25f, 1.3f, -0.6f});
         }},
        {"two solid parts",
         [](GameObject& g, Scene&) {
             g.addComponent<BoxCollider>()->center = {0, 0.5f, 0};
             g.addComponent<SphereCollider>()->center = {1, 0, 0};
         }},
        {"part on a child object",
         [](GameObject& g, Scene& s) {
             GameObject* part = s.createObject("part", &g.transform());
             part->transform().setLocalPosition({0.2f, 0.4f, 0});
             part->addComponent<BoxCollider>();
         }},
        {"mesh part", [](GameObject& g, Scene&) { g.addComponent<MeshCollider>()->convex = true; }},
        {"kinematic with an offset box",
         [](GameObject& g, Scene&) {
             g.getComponent<RigidBody>()->isKinematic = true;
             g.addComponent<BoxCollider>()->center = {0.1f, 0.2f, 0.3f};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::testing::Harness h;
        GameObject* holder = h.scene().createObject("holder");
        // Uneven scale and rotations on both parent and child send the pose through many rounded
        // products, where a different way of computing it would show.
        holder->transform().setPosition({1.1f, 2.3f, -0.7f});
        holder->transform().setEulerAngles({10, 37, -5});
        holder->transform().setLocalScale({1.5f, 0.8f, 1.2f});
        GameObject* g = h.scene().createObject("body", &holder->transform());
        g->transform().setLocalPosition({0.35f, 0.1f, 3.7f});
        g->transform().setLocalEulerAngles({0, 41, 13});
        // Added before the case runs, because some cases look the body up to change it.
        g->addComponent<RigidBody>();
        c.make(*g, h.scene());
        const Vector3 before = g->getComponent<RigidBody>()->position();
        // Builds the body without running a step, so gravity cannot move it between the two
        // readings.
        h.scene().system<PhysicsWorld>().syncTransforms();
        const Vector3 built = g->getComponent<RigidBody>()->position();
        // Comparing the bits is stricter than comparing the floats, which would take 0 and -0 as
        // equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(before.x), std::bit_cast<std::uint32_t>(built.x));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(before.y), std::bit_cast<std::uint32_t>(built.y));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(before.z), std::bit_cast<std::uint32_t>(built.z));
        // Two equally wrong answers would pass the checks above, so the result is also held
        // against the transform.
        EXPECT_NEAR(glm::length(built - g->transform().position()), 0, 1e-4f);
    }
}
