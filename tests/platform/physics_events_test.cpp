/*
 * Checks which objects hear trigger and collision events, how often and with what data, and which
 * body a collider belongs to as the hierarchy changes. The event tests put EventLog components on
 * the objects involved, step the harness and then count or read the entries. Tests of ownership
 * read attachedRigidbody, and some cast rays, mostly right after a change and without a step,
 * since the answer must already be right by then. Several tests switch off, destroy or reparent
 * objects in the middle of a contact, where a pair left behind would show as a missing, repeated
 * or late event.
 */
#include <gtest/gtest.h>

#include "platform/assets/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/testing/Harness.h"
#include "tests/platform/physics_support.h"

using namespace engine;
using namespace physics_test;

namespace {

// A ball flying along +x through a 1 x 1 x 1 trigger at the origin at 5 units per second.
struct TriggerPass {
    // The scene lives in the harness, so the pointers below are good for as long as this struct
    // is.
    engine::testing::Harness h;
    GameObject* zone;
    GameObject* ball;
    EventLog* zoneLog;
    EventLog* ballLog;
    TriggerPass() {
        zone = makeBox(h.scene(), "zone", {0, 0, 0}, {1, 1, 1}, false);
        zone->getComponent<Collider>()->isTrigger = true;
        zoneLog = zone->addComponent<EventLog>();
        // With radius 0.25 the ball first touches the zone's face at x -0.5 when its centre is at
        // -0.75, a quarter of a second into the flight.
        ball = makeSphere(h.scene(), "ball", {-2, 0, 0}, 0.25f, true);
        auto* rb = ball->getComponent<RigidBody>();
        rb->useGravity = false;
        rb->setVelocity({5, 0, 0});
        ballLog = ball->addComponent<EventLog>();
    }
};

}  // namespace

TEST(PhysicsEvents, TriggerEnterStayExitCountsForABodyPassingThrough) {
    TriggerPass t;
    // 1.5 s at 5 units per second is 7.5 units, from -2 to about 5.5, well past the zone, so the
    // exit is due too.
    t.h.stepSeconds(1.5f);
    EXPECT_GT(t.ball->transform().position().x, 2);
    for (EventLog* log : {t.zoneLog, t.ballLog}) {
        EXPECT_EQ(log->count("triggerEnter"), 1);
        EXPECT_EQ(log->count("triggerExit"), 1);
        // Overlapping over 1.5 units at 0.1 units per step: stay in every step between enter and exit.
        EXPECT_GE(log->count("triggerStay"), 13);
        // The overlap lasts about 15 steps, and the first of them may bring the enter instead of a
        // stay; the range leaves room for where the steps happen to fall.
        EXPECT_LE(log->count("triggerStay"), 16);
        EXPECT_EQ(log->count("collisionEnter"), 0);
    }
    EXPECT_EQ(t.zoneLog->entries.front().other, "ball");
    EXPECT_EQ(t.ballLog->entries.front().other, "zone");
    // Enter, every stay, then exit, in that order.
    EXPECT_EQ(t.zoneLog->entries.front().kind, "triggerEnter");
    EXPECT_EQ(t.zoneLog->entries.back().kind, "triggerExit");
}

TEST(PhysicsEvents, TriggersNeedABodyOnOneSideKinematicCounts) {
    struct Case {
        const char* name;
        bool body;
        bool kinematic;
        bool zoneBody;  // the trigger on a kinematic body of its own
        int enters;
    };
    // The objects overlap from the start, so the result depends on the bodies alone. Without a
    // body on either side nothing is sent; one kinematic body is enough, even on the trigger's
    // side.
    for (const Case& c : {Case{"static vs static", false, false, false, 0}, Case{"kinematic", true, true, false, 1},
                          Case{"dynamic", true, false, false, 1}, Case{"kinematic vs kinematic", true, true, true, 1},
                          Case{"kinematic trigger vs static", false, false, true, 1}}) {
        SCOPED_TRACE(c.name);
        engine::testing::Harness h;
        GameObject* zone = makeBox(h.scene(), "zone", {0, 0, 0}, {2, 2, 2}, c.zoneBody);
        zone->getComponent<Collider>()->isTrigger = true;
        if (c.zoneBody) zone->getComponent<RigidBody>()->isKinematic = true;
        auto* log = zone->addComponent<EventLog>();
        GameObject* other = makeBox(h.scene(), "other", {0, 0, 0}, {1, 1, 1}, c.body);
        if (c.body) {
            other->getComponent<RigidBody>()->isKinematic = c.kinematic;
            // Keeps a dynamic box from falling. The lookup is made only when the case asked for a
            // body, since there is none to find otherwise.
            other->getComponent<RigidBody>()->useGravity = false;
        }
        h.step(3);
        EXPECT_EQ(log->count("triggerEnter"), c.enters);
    }
}

TEST(PhysicsEvents, TriggerOnAChildOfABodyReportsToBothObjects) {
    engine::testing::Harness h;
    GameObject* wall = makeBox(h.scene(), "wall", {3, 0, 0}, {1, 4, 4}, false);
    auto* wallLog = wall->addComponent<EventLog>();
    GameObject* runner = makeBox(h.scene(), "runner", {0, 0, 0}, {1, 1, 1}, true);
    auto* rb = runner->getComponent<RigidBody>();
    rb->useGravity = false;
    auto* runnerLog = runner->addComponent<EventLog>();
    // The sensor spans x 1 to 2, ahead of the runner's own box, which ends at 0.5, and short of
    // the wall, which begins at 2.5.
    GameObject* sensor = makeBox(h.scene(), "sensor", {1.5f, 0, 0}, {1, 1, 1}, false, &runner->transform());
    sensor->getComponent<Collider>()->isTrigger = true;
    auto* sensorLog = sensor->addComponent<EventLog>();
    h.step(5);
    EXPECT_TRUE(runnerLog->entries.empty());  // its own trigger is no event
    rb->setVelocity({2, 0, 0});
    // Half a second at 2 units per second moves everything by 1. The sensor then reaches x 3,
    // inside the wall, while the runner's box ends at 1.5, so the wall is met by the trigger and
    // not by the solid box.
    h.stepSeconds(0.5f);
    EXPECT_EQ(sensorLog->count("triggerEnter"), 1);
    EXPECT_EQ(runnerLog->count("triggerEnter"), 1);
    // The wall hears a single enter, though two objects on the other side were told, and the entry
    // names the collider's object and not the body's.
    EXPECT_EQ(wallLog->count("triggerEnter"), 1);
    EXPECT_EQ(wallLog->entries[0].other, "sensor");
    EXPECT_EQ(runnerLog->count("collisionEnter"), 0);
}

TEST(PhysicsEvents, CollisionEventsReachTheChildColliderAndTheBodyObject) {
    engine::testing::Harness h;
    GameObject* ground = makeFloor(h.scene());
    auto* groundLog = ground->addComponent<EventLog>();
    GameObject* player = h.scene().createObject("player");
    player->transform().setPosition({0, 2, 0});
    auto* rb = player->addComponent<RigidBody>();
    auto* playerLog = player->addComponent<EventLog>();
    // The player holds the body and no collider of its own, while the feet hold the collider and
    // no body; the contact has to reach both.
    GameObject* feet = makeBox(h.scene(), "feet", {0, 2, 0}, {1, 1, 1}, false, &player->transform());
    auto* feetLog = feet->addComponent<EventLog>();
    ASSERT_EQ(feet->getComponent<Collider>()->attachedRigidbody(), rb);

    h.stepSeconds(2);
    for (EventLog* log : {groundLog, playerLog, feetLog}) EXPECT_EQ(log->count("collisionEnter"), 1);
    const auto* enter = playerLog->last("collisionEnter");
    ASSERT_TRUE(enter);
    const Collision& c = enter->collision;
    EXPECT_EQ(c.collider, ground->getComponent<Collider>());
    EXPECT_EQ(c.gameObject, ground);
    // The floor has no body, so this is null, and a handler must check it before use.
    EXPECT_EQ(c.rigidbody, nullptr);
    // Even when the event is read from the player, thisCollider names the child's collider that
    // really touched.
    EXPECT_EQ(c.thisCollider, feet->getComponent<Collider>());
    ASSERT_GT(c.contactCount(), 0);
    for (const ContactPoint& p : c.contacts) {
        EXPECT_NEAR(p.normal.y, 1, 1e-3f);  // toward the receiver, up from the ground
        EXPECT_NEAR(p.point.y, 0, 0.05f);
        EXPECT_EQ(p.thisCollider, feet->getComponent<Collider>());
        EXPECT_EQ(p.otherCollider, ground->getComponent<Collider>());
    }
    EXPECT_GT(c.impulse.y, 0.1f);
    // The box falls 1.5 units before it lands, which gives about 5.4 units per second, so 1 is a
    // loose lower bound.
    EXPECT_GT(c.relativeVelocity.y, 1.0f);  // the ground moves up toward the falling player
    const auto* groundEnter = groundLog->last("collisionEnter");
    ASSERT_TRUE(groundEnter);
    EXPECT_EQ(groundEnter->collision.rigidbody, rb);
    EXPECT_EQ(groundEnter->collision.collider, feet->getComponent<Collider>());
    ASSERT_GT(groundEnter->collision.contactCount(), 0);
    // The same contact seen from the ground: normal and impulse point the other way, and the
    // collider and body are those of the player's side.
    EXPECT_NEAR(groundEnter->collision.contacts[0].normal.y, -1, 1e-3f);
    EXPECT_LT(groundEnter->collision.impulse.y, -0.1f);

    // Resting: a stay in every physics step.
    int before = feetLog->count("collisionStay");
    h.step(30);  // 0.5 s = 25 steps
    EXPECT_EQ(feetLog->count("collisionStay") - before, 25);
    EXPECT_EQ(feetLog->count("collisionExit"), 0);
}

TEST(PhysicsEvents, LeavingMidContactSendsTheExitsThatAreDue) {
    struct Case {
        const char* name;
        std::function<void(GameObject& crate)> act;
        // True where just the collider goes: the crate and its log stay active and are told. When
        // the whole object is switched off or destroyed, the crate itself gets no exit, but its
        // partners still do.
        bool crateHearsExit;
    };
    const Case cases[] = {
        {"deactivate the object", [](GameObject& g) { g.setActive(false); }, false},
        {"destroy the object", [](GameObject& g) { destroy(&g); }, false},
        {"destroy the object at once", [](GameObject& g) { destroyImmediate(&g); }, false},
        {"disable the collider", [](GameObject& g) { g.getComponent<Collider>()->setEnabled(false); }, true},
        {"destroy the collider", [](GameObject& g) { destroy(g.getComponent<Collider>()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::testing::Harness h;
        GameObject* ground = makeFloor(h.scene());
        auto* groundLog = ground->addComponent<EventLog>();
        // The zone also overlaps the ground, but neither has a body, so the crate is the one
        // source of events in its log.
        GameObject* zone = makeBox(h.scene(), "zone", {0, 0.5f, 0}, {3, 3, 3}, false);
        zone->getComponent<Collider>()->isTrigger = true;
        auto* zoneLog = zone->addComponent<EventLog>();
        GameObject* crate = makeBox(h.scene(), "crate", {0, 0.5f, 0}, {1, 1, 1}, true);
        auto* crateLog = crate->addComponent<EventLog>();
        // Some cases destroy the crate and its log with it. The raw pointer must then not be read,
        // and this reference tells whether the log is still there.
        Ref<EventLog> crateRef(crateLog);
        h.step(10);
        ASSERT_EQ(groundLog->count("collisionEnter"), 1);
        ASSERT_EQ(zoneLog->count("triggerEnter"), 1);

        c.act(*crate);
        h.step(5);
        // Exactly one exit for each partner: none would leave it believing the contact still
        // holds, and two would mean that the pair was dropped twice.
        EXPECT_EQ(groundLog->count("collisionExit"), 1);
        EXPECT_EQ(zoneLog->count("triggerExit"), 1);
        int groundStays = groundLog->count("collisionStay");
        h.step(5);
        EXPECT_EQ(groundLog->count("collisionStay"), groundStays);  // nothing after the exit
        if (crateRef) {
            int exits = c.crateHearsExit ? 1 : 0;
            EXPECT_EQ(crateLog->count("collisionExit"), exits);
            EXPECT_EQ(crateLog->count("triggerExit"), exits);
            if (c.crateHearsExit) {
                // The last entry is an exit, so no stay reached the crate after its contacts
                // ended.
                EXPECT_TRUE(crateLog->entries.back().kind.find("Exit") != std::string::npos);
            }
        }
    }
}

namespace {

// On its first contact destroys the other object and drops a new body.
class Breaker : public Behaviour {
public:
    int spawned = 0;
    void onCollisionEnter(const Collision& c) override {
        // Leaves the floor alone; the other bodies of the test need it.
        if (c.gameObject->name() == "ground") return;
        // Destroys the object while events are still being delivered. The object that c names is
        // gone after this line, so what follows uses the breaker's own transform.
        destroyImmediate(c.gameObject);
        // For the breaker at (0, 0.5, 0) the new body appears at (3, 2.5, 0), inside the sensor's
        // zone, so a handler also adds a body that takes part in later events.
        GameObject* g = makeBox(*gameObject().scene(), "spawn", transform().position() + Vector3(3, 2, 0),
                                {1, 1, 1}, true);
        g->addComponent<EventLog>();
        ++spawned;
    }
    void onTriggerEnter(Collider& other) override {
        // Removes the body component and leaves its object in place. A collider without a body
        // gives null here, hence the check.
        if (other.attachedRigidbody()) destroy(other.attachedRigidbody());
        // Switches the sensor off from within its own callback, so later deliveries meet a
        // receiver that has gone inactive.
        gameObject().setActive(false);
    }
};

}  // namespace

TEST(PhysicsEvents, DeliverySurvivesHandlersThatDestroyAndAddBodies) {
    engine::testing::Harness h;
    makeFloor(h.scene());
    GameObject* breaker = makeBox(h.scene(), "breaker", {0, 0.5f, 0}, {2, 1, 2}, false);
    auto* b = breaker->addComponent<Breaker>();
    for (int i = 0; i < 4; ++i) {
        // The victims start 0.5 apart in height, from 2 to 3.5, and above the breaker, which spans
        // x -1 to 1.
        GameObject* g = makeBox(h.scene(), "victim", {0.3f * i - 0.5f, 2 + i * 0.5f, 0}, {0.5f, 0.5f, 0.5f}, true);
        g->addComponent<EventLog>();
    }
    GameObject* sensor = makeBox(h.scene(), "sensor", {3, 2, 0}, {4, 4, 4}, false);
    sensor->getComponent<Collider>()->isTrigger = true;
    sensor->addComponent<Breaker>();
    h.stepSeconds(3);
    // One spawn for each victim, so no enter was lost or sent twice although the handler changed
    // the world meanwhile.
    EXPECT_EQ(b->spawned, 4);
    EXPECT_FALSE(sensor->activeSelf());
    int victims = 0;
    // The comparison adds 1 for a match and 0 otherwise, which counts the victims left in the
    // scene.
    for (GameObject* g : h.scene().rootObjects()) victims += g->name() == "victim";
    EXPECT_EQ(victims, 0);
}

TEST(PhysicsEvents, CompoundBodyReformsOnReparenting) {
    engine::testing::Harness h;
    GameObject* a = makeBox(h.scene(), "a", {0, 5, 0}, {1, 1, 1}, true);
    GameObject* b = makeBox(h.scene(), "b", {10, 5, 0}, {1, 1, 1}, true);
    // Kinematic bodies do not fall, so the ray casts below can rely on fixed places.
    for (GameObject* g : {a, b}) g->getComponent<RigidBody>()->isKinematic = true;
    GameObject* part = makeBox(h.scene(), "part", {0, 5, 2}, {1, 1, 1}, false, &a->transform());
    auto* col = part->getComponent<Collider>();
    auto* ra = a->getComponent<RigidBody>();
    auto* rbB = b->getComponent<RigidBody>();
    EXPECT_EQ(col->attachedRigidbody(), ra);
    EXPECT_NEAR(ra->centerOfMass().z, 1, 1e-5f);  // two equal boxes: half way

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 10, 2}, math::down, hit));
    EXPECT_EQ(hit.collider, col);
    EXPECT_EQ(hit.rigidbody, ra);
    // The hit names the transform of the body, not that of the child that holds the collider.
    EXPECT_EQ(hit.transform, &a->transform());

    part->transform().setParent(&b->transform(), false);  // local pose kept: now at (10, 5, 2)
    EXPECT_EQ(col->attachedRigidbody(), rbB);
    // With the part gone, the centre of mass is back at the one box left, and this holds before a
    // step has run.
    EXPECT_NEAR(ra->centerOfMass().z, 0, 1e-5f);
    EXPECT_FALSE(Physics::raycast({0, 10, 2}, math::down, hit));
    ASSERT_TRUE(Physics::raycast({10, 10, 2}, math::down, hit));
    EXPECT_EQ(hit.rigidbody, rbB);

    // Unlike the call above, this one keeps the world pose, so the part stays at (10, 5, 2) and
    // the same ray still finds it, now without a body.
    part->transform().setParent(nullptr);  // static on its own
    EXPECT_EQ(col->attachedRigidbody(), nullptr);
    ASSERT_TRUE(Physics::raycast({10, 10, 2}, math::down, hit));
    EXPECT_EQ(hit.rigidbody, nullptr);

    part->setActive(false);
    EXPECT_FALSE(Physics::raycast({10, 10, 2}, math::down, hit));
    // Reparented while inactive; the collider has to find its new body when it is switched on
    // again.
    part->transform().setParent(&a->transform());
    part->setActive(true);
    EXPECT_EQ(col->attachedRigidbody(), ra);

    // A body removed hands its colliders to the next body up, or leaves them static.
    destroy(ra);
    // The component goes away during the step and not at the destroy call, so the owners are read
    // afterwards.
    h.step(1);
    EXPECT_EQ(col->attachedRigidbody(), nullptr);
    EXPECT_EQ(a->getComponent<Collider>()->attachedRigidbody(), nullptr);
}

TEST(PhysicsEvents, BodyAddedLaterAdoptsTheCollidersBelowIt) {
    engine::testing::Harness h;
    makeFloor(h.scene());
    GameObject* root = h.scene().createObject("root");
    root->transform().setPosition({0, 3, 0});
    GameObject* left = makeBox(h.scene(), "left", {-1, 3, 0}, {1, 1, 1}, false, &root->transform());
    GameObject* right = makeBox(h.scene(), "right", {1, 3, 0}, {1, 1, 1}, false, &root->transform());
    GameObject* inner = makeBox(h.scene(), "inner", {1, 5, 0}, {1, 1, 1}, true, &right->transform());
    inner->getComponent<RigidBody>()->isKinematic = true;
    // Gives the colliders time to be built as static ones, so that the new body has to take them
    // over from that state.
    h.step(2);
    auto* rb = root->addComponent<RigidBody>();
    EXPECT_EQ(left->getComponent<Collider>()->attachedRigidbody(), rb);
    EXPECT_EQ(right->getComponent<Collider>()->attachedRigidbody(), rb);
    // A collider belongs to the nearest body above it, so the inner box keeps its own body
    // although the root now has one too.
    EXPECT_EQ(inner->getComponent<Collider>()->attachedRigidbody(), inner->getComponent<RigidBody>());
    h.stepSeconds(2);
    // The two-box body lands as one piece, level.
    EXPECT_NEAR(left->transform().position().y, 0.5f, 0.03f);
    // Both boxes end at the same height, half of their 1 unit size; two separate bodies would also
    // do so, which is why the owners are checked before the fall.
    EXPECT_NEAR(right->transform().position().y, 0.5f, 0.03f);
}

// Colliders join the nearest body above them; an object with two bodies gives its colliders the
// first, and the other once the first leaves, whichever order they came and go in.
TEST(PhysicsEvents, CollidersFollowTheBodiesOfAnObjectWithTwo) {
    for (bool removeFirst : {true, false}) {
        SCOPED_TRACE(removeFirst ? "first removed" : "second removed");
        engine::testing::Harness h;
        GameObject* holder = h.scene().createObject("holder");
        auto* first = holder->addComponent<RigidBody>();
        auto* second = holder->addComponent<RigidBody>();
        first->isKinematic = second->isKinematic = true;
        GameObject* part = makeBox(h.scene(), "part", {0, 0, 0}, {1, 1, 1}, false, &holder->transform());
        // Has no collider yet. It gets one after the first removal, which tests a collider that
        // arrives when one body is left.
        GameObject* later = h.scene().createObject("later", &holder->transform());
        EXPECT_EQ(part->getComponent<Collider>()->attachedRigidbody(), first);
        h.scene().destroyComponent(removeFirst ? first : second, true);
        // The body that remains, whichever was removed; it must take over at once, before a step
        // runs.
        RigidBody* left = removeFirst ? second : first;
        EXPECT_EQ(part->getComponent<Collider>()->attachedRigidbody(), left);
        later->addComponent<SphereCollider>();
        EXPECT_EQ(later->getComponent<Collider>()->attachedRigidbody(), left);
        h.scene().destroyComponent(left, true);
        EXPECT_EQ(part->getComponent<Collider>()->attachedRigidbody(), nullptr);
        // Switching off and on makes the collider look for its owner again, and it must not come
        // back to a body that has been removed.
        later->setActive(false);
        later->setActive(true);
        EXPECT_EQ(later->getComponent<Collider>()->attachedRigidbody(), nullptr);
        h.step();
        // The two colliders are still in the scene as static ones and are not counted as bodies.
        EXPECT_EQ(h.scene().system<PhysicsWorld>().bodyCount(), 0);
    }
}

// A body woken with its subtree holds the colliders below it (a body below keeps its own), and a
// collider that was inactive when a body was added above joins it once active.
TEST(PhysicsEvents, CollidersWokenBelowABodyJoinIt) {
    engine::testing::Harness h;
    GameObject* root = h.scene().createObject("root");
    // Switched off before anything is added, so that the body, the colliders and the nested body
    // all wake together in the single call below.
    root->setActive(false);
    auto* rb = root->addComponent<RigidBody>();
    GameObject* part = makeBox(h.scene(), "part", {0, 3, 0}, {1, 1, 1}, false, &root->transform());
    GameObject* inner = makeBox(h.scene(), "inner", {0, 5, 0}, {1, 1, 1}, true, &part->transform());
    GameObject* deep = makeBox(h.scene(), "deep", {0, 6, 0}, {1, 1, 1}, false, &inner->transform());
    root->setActive(true);
    auto* innerRb = inner->getComponent<RigidBody>();
    EXPECT_EQ(part->getComponent<Collider>()->attachedRigidbody(), rb);
    EXPECT_EQ(inner->getComponent<Collider>()->attachedRigidbody(), innerRb);
    // Two bodies lie above this collider, and the nearer one wins, not the root's.
    EXPECT_EQ(deep->getComponent<Collider>()->attachedRigidbody(), innerRb);

    GameObject* top = h.scene().createObject("top");
    GameObject* hidden = makeBox(h.scene(), "hidden", {3, 3, 0}, {1, 1, 1}, false, &top->transform());
    GameObject* shown = makeBox(h.scene(), "shown", {5, 3, 0}, {1, 1, 1}, false, &top->transform());
    // Switched off before the body is added above it, so at that moment there is no active
    // collider to adopt and its owner stays null until it is switched on.
    hidden->setActive(false);
    auto* topRb = top->addComponent<RigidBody>();
    EXPECT_EQ(shown->getComponent<Collider>()->attachedRigidbody(), topRb);
    EXPECT_EQ(hidden->getComponent<Collider>()->attachedRigidbody(), nullptr);
    hidden->setActive(true);
    EXPECT_EQ(hidden->getComponent<Collider>()->attachedRigidbody(), topRb);
    h.step(2);
    // The three are the root's body, the inner one and the one on top.
    EXPECT_EQ(h.scene().system<PhysicsWorld>().bodyCount(), 3);
}

// A level's worth of objects arriving in one frame (their pairs found together) and leaving in one
// frame (their pairs dropped together). Kinematic triggers that never move are paired only when they
// arrive: one with a new box, one with an old body resting asleep. Bodies left without their floor
// wake and fall.
TEST(PhysicsEvents, ALevelBuiltAndTornDownAtOnceKeepsItsContacts) {
    engine::testing::Harness h;
    makeBox(h.scene(), "old floor", {100, -0.5f, 0}, {4, 1, 4}, false);
    GameObject* watcher = makeBox(h.scene(), "watcher", {100, 0.5f, 0}, {1, 1, 1}, true);
    h.stepSeconds(2);
    // The old body must be asleep before the level arrives, since a sleeping body paired with a
    // still trigger is the case being tested.
    ASSERT_TRUE(watcher->getComponent<RigidBody>()->isSleeping());
    EventLog* watcherLog = watcher->addComponent<EventLog>();

    GameObject* level = h.scene().createObject("level");
    GameObject* tiles = h.scene().createObject("tiles", &level->transform());
    // The tiles cover x -0.5 to 39.5 with their tops at y 0, and they hang under one parent so
    // that a single destroy removes them together.
    for (int i = 0; i < 40; ++i) makeBox(h.scene(), "tile", {float(i), -0.5f, 0}, {1, 1, 1}, false, &tiles->transform());
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 10; ++i)
        boxes.push_back(makeBox(h.scene(), "box", {float(4 * i), 0.5f, 0}, {1, 1, 1}, true, &level->transform()));
    EventLog* boxLog = boxes[0]->addComponent<EventLog>();
    // The first zone surrounds the sleeping watcher at x 100, the second the first new box at x 0.
    for (Vector3 at : {Vector3(100, 0.5f, 0), Vector3(0, 0.5f, 0)}) {
        GameObject* zone = makeBox(h.scene(), "zone", at, {2, 2, 2}, true, &level->transform());
        zone->getComponent<Collider>()->isTrigger = true;
        zone->getComponent<RigidBody>()->isKinematic = true;
    }
    // Short on purpose: the enters must come from the arrival itself and not from some later
    // movement.
    h.stepSeconds(0.05f);
    EXPECT_EQ(watcherLog->count("triggerEnter"), 1);
    EXPECT_EQ(boxLog->count("triggerEnter"), 1);
    h.stepSeconds(3);
    for (GameObject* b : boxes) {
        EXPECT_NEAR(b->transform().position().y, 0.5f, 0.02f);
        // Resting inside a trigger must not keep a body awake; the first box lies in a zone the
        // whole time.
        EXPECT_TRUE(b->getComponent<RigidBody>()->isSleeping());
    }

    destroy(tiles);
    h.stepSeconds(1);
    // A second of free fall takes a box from 0.5 to about -4.4, so -1 is passed by far unless the
    // box stayed asleep.
    for (GameObject* b : boxes) EXPECT_LT(b->transform().position().y, -1);
    // The watcher stands on the old floor, which is not part of the level, so removing the tiles
    // must leave it in place.
    EXPECT_NEAR(watcher->transform().position().y, 0.5f, 0.02f);
}
