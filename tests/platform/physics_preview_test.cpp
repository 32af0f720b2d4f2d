/*
 * Builds a jointed tower in a harness scene, copies it into a PhysicsPreview and checks that
 * stepping the copies foretells what the real world will do without moving the sources. A preview
 * is driven in a fixed order: add the sources, reset to read their poses, step, then compare the
 * copies found through copyOf. Automatic simulation is off, so the real tower moves only when a
 * test calls Physics::simulate. The tests also cover repeated runs, sources changed or destroyed
 * under the preview, and when the preview counts as unchanged or asleep.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsPreview.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"
#include "tests/platform/physics_support.h"

using namespace engine;
using namespace physics_test;

namespace {

// A floor, and above it a tower of three boxes held by breakable fixed joints with a recorder on top;
// the tower stands tilted so it topples, and its joints break when it lands.
struct Tower {
    // The raw pointers below refer to objects living in this harness's scene and own nothing, so
    // an entry of pieces must not be used once a test has destroyed that piece.
    engine::testing::Harness h;
    GameObject* floor;
    GameObject* tower;
    // Ordered from bottom to top: index 0 has no joint, and the last piece carries both a joint
    // and the recorder.
    std::vector<GameObject*> pieces;
    EventLog* log;

    Tower() {
        registerTestTypes();
        Physics::setAutoSimulation(false);
        floor = makeFloor(h.scene());
        tower = h.scene().createObject("tower");
        tower->transform().setPosition({0, 1, 0});
        tower->transform().setLocalEulerAngles({0, 0, 25});
        for (int i = 0; i < 3; ++i) {
            GameObject* p = makeBox(h.scene(), "piece_" + std::to_string(i), {0, 0, 0}, {0.6f, 0.6f, 0.6f}, true,
                                    &tower->transform());
            // Set in the tower's local space, so the stack follows the 25 degree tilt. The centres
            // lie at 0, 0.61 and 1.22, a little more than the 0.6 box size, which keeps neighbours
            // from starting in overlap.
            p->transform().setLocalPosition({0, 0.61f * static_cast<float>(i), 0});
            if (i > 0) {
                auto* j = p->addComponent<FixedJoint>();
                // p is pushed only at the end of the loop body, so back() is still the piece
                // below. Pushing earlier would tie the piece to itself.
                j->connectedBody = pieces.back()->getComponent<RigidBody>();
                j->breakForce = 40;
            }
            pieces.push_back(p);
        }
        log = pieces.back()->addComponent<EventLog>();
    }
    std::vector<Vector3> positions(const std::vector<Transform*>& ts) const {
        std::vector<Vector3> out;
        for (Transform* t : ts) out.push_back(t->position());
        return out;
    }
};

// Compares index by index, so both lists must use the same piece order. The size check guards
// b[i], but a failed ASSERT leaves only this helper and the calling test goes on.
void expectNear(const std::vector<Vector3>& a, const std::vector<Vector3>& b, float tolerance, const char* what) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_LT(glm::length(a[i] - b[i]), tolerance) << what << ", piece " << i;
}

}  // namespace

TEST(PhysicsPreview, StepsCopiesAheadLikeTheRealWorldAndRepeatsAfterEachReset) {
    Tower t;
    PhysicsPreview preview;
    preview.add(*t.floor);
    GameObject* copy = preview.add(*t.tower);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(preview.add(*t.tower), copy) << "a source is copied once";
    EXPECT_EQ(copy->scene(), &preview.scene());
    // Only colliders, bodies and joints come along: the recorder does not.
    Transform* top = preview.copyOf(t.pieces.back()->transform());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->gameObject().getComponent<EventLog>(), nullptr);
    EXPECT_NE(top->gameObject().getComponent<FixedJoint>(), nullptr);
    // One body for each of the three pieces; the floor adds none to the count.
    EXPECT_EQ(preview.world().bodyCount(), 3);
    std::vector<Transform*> copies;
    for (GameObject* p : t.pieces) copies.push_back(preview.copyOf(p->transform()));
    std::vector<Transform*> sources;
    for (GameObject* p : t.pieces) sources.push_back(&p->transform());

    const std::vector<Vector3> start = t.positions(sources);
    std::vector<std::vector<Vector3>> runs;
    for (int run = 0; run < 3; ++run) {
        // Needed before every run, the first included: a run ends with the top joint broken and
        // the pieces on the floor, and the next must begin with a whole, upright tower.
        preview.reset();
        // 150 steps of 0.02 make 3 seconds, the same count and step length as the real drop below,
        // since a different step would give a different fall.
        for (int i = 0; i < 150; ++i) preview.step(0.02f);
        runs.push_back(t.positions(copies));
        EXPECT_TRUE(top->gameObject().getComponent<FixedJoint>()->broken()) << "run " << run;
    }
    // The sources never moved, and nothing reached the recorder.
    expectNear(t.positions(sources), start, 1e-6f, "source");
    EXPECT_TRUE(t.log->entries.empty());
    EXPECT_GT(glm::length(runs[0][2] - start[2]), 0.5f) << "the tower fell over in the preview";
    // Each run starts as the first did: nothing of the run before carries over.
    EXPECT_EQ(runs[1], runs[0]) << "second run";
    // Vectors are compared exactly, without a tolerance, so even a rounding difference left over
    // from an earlier run fails here.
    EXPECT_EQ(runs[2], runs[0]) << "third run";

    // The same 150 steps of the real world, restarted as the preview is, end where the preview said.
    Physics::world()->restart();
    for (int i = 0; i < 150; ++i) Physics::simulate(0.02f);
    expectNear(t.positions(sources), runs[0], 1e-4f, "real drop");
    EXPECT_TRUE(t.pieces.back()->getComponent<FixedJoint>()->broken());
    // The recorder hears the real fall, which shows that its silence during the preview runs was
    // not just a recorder that never works.
    EXPECT_FALSE(t.log->entries.empty());
}

TEST(PhysicsPreview, FollowsItsSourcesBetweenResetsAndOutlivesThem) {
    Tower t;
    PhysicsPreview preview;
    preview.add(*t.floor);
    preview.add(*t.tower);
    Transform* bottom = preview.copyOf(t.pieces[0]->transform());
    t.tower->transform().setPosition({3, 2, 0});
    // The bottom piece sits at the tower's local origin, so source and copy should both be at (3,
    // 2, 0). The pointer in bottom was taken before the reset and must still be good after it.
    preview.reset();
    EXPECT_LT(glm::length(bottom->position() - t.pieces[0]->transform().position()), 1e-5f);
    // A source switched off switches its copy off.
    t.pieces[2]->setActive(false);
    preview.reset();
    EXPECT_FALSE(preview.copyOf(t.pieces[2]->transform())->gameObject().activeSelf());
    EXPECT_EQ(preview.world().bodyCount(), 2);
    // A destroyed source leaves its copy alone; the preview still steps.
    Transform* top = preview.copyOf(t.pieces[2]->transform());
    // The copy was looked up first because copyOf needs the source's transform, which is gone
    // after this call.
    t.h.scene().destroyImmediate(t.pieces[2]);
    EXPECT_EQ(preview.copyOf(*top), nullptr) << "copies are not sources";
    preview.reset();
    preview.step(0.02f);
    preview.clear();
    EXPECT_EQ(preview.world().bodyCount(), 0);
    EXPECT_EQ(preview.copyOf(t.pieces[0]->transform()), nullptr);
}

TEST(PhysicsPreview, KnowsWhenItsSourcesStillHaveThePosesTheLastResetRead) {
    struct Change {
        const char* what;
        void (*apply)(Tower&);
        // False only for the destroyed piece, as every other change can be read again by a reset.
        bool restartable = true;  // whether a reset after it makes the copies reproducible again
    };
    const Change changes[] = {
        {"the root moved a hair", [](Tower& t) {
             Vector3 p = t.tower->transform().position();
             // x starts at 0, so nextafter gives the smallest positive float, about 1.4e-45. Only
             // an exact comparison notices that; any tolerance would miss it.
             t.tower->transform().setPosition({std::nextafter(p.x, 1.0f), p.y, p.z});
         }},
        {"a piece turned", [](Tower& t) { t.pieces[1]->transform().setLocalEulerAngles({0, 0, 1}); }},
        {"a piece grew", [](Tower& t) { t.pieces[1]->transform().setLocalScale({1, 1.5f, 1}); }},
        {"a piece switched off", [](Tower& t) { t.pieces[2]->setActive(false); }},
        {"the root switched off", [](Tower& t) { t.tower->setActive(false); }},
        {"a body got a velocity",
         [](Tower& t) { t.pieces[0]->getComponent<RigidBody>()->setVelocity({0, 0.5f, 0}); }},
        {"a body got a spin",
         [](Tower& t) { t.pieces[0]->getComponent<RigidBody>()->setAngularVelocity({0, 0, 0.5f}); }},
        {"a piece was destroyed", [](Tower& t) { t.h.scene().destroyImmediate(t.pieces[2]); }, false},
        {"the gravity changed", [](Tower&) { ProjectSettings::current().gravity.y *= 0.5f; }},
    };
    // Gravity is a global setting, not part of the Tower, so it is saved here and put back after
    // each case; otherwise the halved value would reach whatever runs next.
    const Vector3 gravity = ProjectSettings::current().gravity;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        Tower t;
        PhysicsPreview preview;
        EXPECT_FALSE(preview.sourcesUnchanged()) << "nothing was read yet";
        preview.add(*t.floor);
        preview.add(*t.tower);
        EXPECT_FALSE(preview.sourcesUnchanged()) << "added since no reset";
        preview.reset();
        EXPECT_TRUE(preview.sourcesUnchanged());
        // Stepping moves only the copies.
        for (int i = 0; i < 20; ++i) preview.step(0.02f);
        EXPECT_TRUE(preview.sourcesUnchanged());
        c.apply(t);
        EXPECT_FALSE(preview.sourcesUnchanged());
        preview.reset();
        EXPECT_EQ(preview.sourcesUnchanged(), c.restartable)
            << "a reset reads the change; a copy without its source cannot start again";
        ProjectSettings::current().gravity = gravity;
    }
    Tower t;
    PhysicsPreview preview;
    preview.add(*t.tower);
    preview.reset();
    // The tower has been reset but the floor has not, and one such copy is enough to make the
    // answer false.
    preview.add(*t.floor);
    EXPECT_FALSE(preview.sourcesUnchanged()) << "a new copy has not been reset";
    preview.reset();
    preview.clear();
    EXPECT_FALSE(preview.sourcesUnchanged()) << "cleared";
}

TEST(PhysicsPreview, AtRestOnlyWhenEveryCopySleepsAndThenFurtherStepsMoveNothing) {
    Tower t;
    PhysicsPreview preview;
    preview.add(*t.floor);
    preview.add(*t.tower);
    EXPECT_FALSE(preview.asleep()) << "before the first reset";
    preview.reset();
    EXPECT_FALSE(preview.asleep()) << "a reset wakes every copy";
    std::vector<RigidBody*> bodies;
    // Gathered once and used across many steps; these pointers belong to the preview's copies and
    // are not used after clear().
    for (GameObject* p : t.pieces) bodies.push_back(preview.copyOf(p->transform())->gameObject().getComponent<RigidBody>());
    int steps = 0;
    // The cap of 2000 steps, 40 simulated seconds, ends the loop if the tower never settles, and
    // the assertion after it then reports the failure.
    while (!preview.asleep() && steps < 2000) {
        preview.step(0.02f);
        ++steps;
    }
    ASSERT_TRUE(preview.asleep()) << "the fallen tower comes to rest";
    // Guards against asleep() turning true almost at once, before the tower could have fallen.
    EXPECT_GT(steps, 10);
    struct State {
        std::vector<Vector3> positions, velocities;
        std::vector<Quaternion> rotations;
        // Compares every position, velocity and rotation exactly, so the slightest drift of a
        // sleeping body counts as a change.
        bool operator==(const State&) const = default;
    };
    auto state = [&] {
        State s;
        for (RigidBody* b : bodies) {
            s.positions.push_back(b->transform().position());
            s.rotations.push_back(b->transform().rotation());
            s.velocities.push_back(b->velocity());
        }
        return s;
    };
    const State rest = state();
    for (int i = 0; i < 100; ++i) preview.step(0.02f);
    EXPECT_TRUE(state() == rest) << "steps of a world at rest change nothing";
    EXPECT_TRUE(preview.asleep());

    // Anything awake, or a copy switched off, and it is not at rest.
    bodies[1]->wakeUp();
    EXPECT_FALSE(preview.asleep()) << "a woken copy";
    for (int i = 0; i < 200 && !preview.asleep(); ++i) preview.step(0.02f);
    ASSERT_TRUE(preview.asleep());
    // The other copies still sleep, so this shows that a single inactive copy is enough to deny
    // rest.
    bodies[0]->gameObject().setActive(false);
    EXPECT_FALSE(preview.asleep()) << "a copy switched off";
    bodies[0]->gameObject().setActive(true);
    preview.clear();
    // An empty preview answers false, although "every copy sleeps" would hold trivially with no
    // copies.
    EXPECT_FALSE(preview.asleep()) << "no copies";

    // A kinematic body never sleeps: a preview holding one is never at rest.
    t.pieces[0]->getComponent<RigidBody>()->isKinematic = true;
    // The sources can be added again after clear(), and the new copies pick up the kinematic flag
    // set just before.
    preview.add(*t.floor);
    preview.add(*t.tower);
    preview.reset();
    for (int i = 0; i < 300; ++i) preview.step(0.02f);
    EXPECT_FALSE(preview.asleep());
}
