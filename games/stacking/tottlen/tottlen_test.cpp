/*
 * Checks the rules as plain functions, then plays the real scene through a test harness. The
 * fixture loads a level and keeps its controller and climber; most scene tests call the trigger
 * and collision handlers by hand, so that a case does not depend on physics timing, and step to
 * move frames and waits along. The last test instead plays whole levels with taps and holds. Modes
 * are partly written as numbers: 2 is ready to start, 3 a win still waiting, -3 a win shown and -4
 * a loss shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/cameras/FollowCamera.h"
#include "framework/helpers/TriggerCallback.h"
#include "framework/loop/GlobalData.h"
#include "framework/motion/AnimatorUpdate.h"
#include "games/stacking/tottlen/BoxTrigger.h"
#include "games/stacking/tottlen/Game.h"
#include "games/stacking/tottlen/StackPerson.h"
#include "games/stacking/tottlen/TottlenMain.h"
#include "games/stacking/tottlen/TottlenRules.h"
#include "platform/animation/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/packages/RagdollPuppet.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/services/Analytics.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"

using namespace engine;
using namespace tottlen;
using engine::testing::Harness;

namespace {

// The counts sit at the turning points: at 14 both depth terms give 7, at 17 the field of view is
// 69 and at 18 it would be 71 but is cut to 70, and at 30 the distance stops at 11. The -3 case
// must give the same as no box.
TEST(TottlenRules, CameraFollowsTheStackHeight) {
    struct Case {
        int n;
        float depth, fov, distance;
    } cases[] = {
        {0, 0, 35, 6},       {1, 0.5f, 37, 6 + 5.0f / 30}, {14, 7, 63, 6 + 5 * 14.0f / 30},
        {17, 10, 69, 6 + 5 * 17.0f / 30}, {18, 11, 70, 9}, {20, 13, 70, 6 + 5 * 20.0f / 30},
        {30, 23, 70, 11},    {45, 38, 70, 11},  {-3, 0, 35, 6},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(rules::followDepth(c.n), c.depth) << c.n;
        EXPECT_FLOAT_EQ(rules::fieldOfView(c.n), c.fov) << c.n;
        // Whole-number division would leave the distance at 6 for 1 to 29 boxes; 20 boxes must
        // give about 9.33.
        EXPECT_NEAR(rules::distanceAway(c.n), c.distance, 1e-5f) << c.n << " boxes: the distance grows between 0 and 30";
    }
}

TEST(TottlenRules, SideHitsByLayerDirectionAndNormal) {
    using L = rules::Layer;
    // The angles to up are about 62 degrees for the steep normal and 58 for the flat one, one on
    // each side of the limit of 60.
    const Vector3 side(0, 0, -1), steep = glm::normalize(Vector3(0, 1, -1.9f)), flat = glm::normalize(Vector3(0, 1, -1.6f));
    struct Case {
        L layer;
        bool left;
        Vector3 normal;
        int want;
        const char* what;
    } cases[] = {
        {L::Obstacle, false, side, 2, "an obstacle counts going forward"},
        {L::Obstacle, true, side, 2, "and going left"},
        {L::Road, false, Vector3(1, 0, 0), 0, "running forward along the road's wall"},
        {L::Road, true, Vector3(1, 0, 0), 1, "running left into it"},
        {L::Obstacle, false, math::up, 0, "standing on top"},
        {L::Obstacle, false, flat, 0, "under 60 degrees from up is ground"},
        {L::Obstacle, false, steep, 2, "over 60 degrees is a side"},
        {L::Other, true, side, 0, "another layer"},
        {L::Obstacle, false, Vector3(0), 0, "no normal"},
        {L::Obstacle, false, Vector3(NAN, 0, 0), 0, "a normal that is not a number"},
    };
    for (const Case& c : cases) EXPECT_EQ(rules::impactClass(c.layer, c.left, c.normal), c.want) << c.what;
}

// Loads the scene and offers the steps the scene tests share. gtest makes a new fixture for each
// TEST_F, so h, main and person start fresh; a test that loads a harness of its own points main
// and person at that one's scene.
class TottlenScene : public ::testing::Test {
protected:
    void SetUp() override { registerGame(); }

    // An ASSERT that fails in here returns from load only, so the test body still goes on with
    // whatever main and person hold.
    void load(Harness& g, int level = 0) {
        GlobalData::setInt("current_level", level);
        ASSERT_TRUE(g.load("tottlen/scene")) << g.loadError();
        main = g.component<TottlenMain>("Canvas");
        ASSERT_NE(main, nullptr);
        // The level and its climber exist only after the controller's set-up state has run, which
        // this step gives time for.
        g.step();
        person = main->_person.get();
        ASSERT_NE(person, nullptr);
    }
    Transform* level() { return main->levelRoot(); }
    Collider* bodyCollider() { return person->_bodyCollider.get(); }
    std::vector<BoxTrigger*> roadBoxes() {
        std::vector<BoxTrigger*> out;
        // Looks at direct children only, so a box that joined the stack is no longer listed and
        // the indexes shift: once the first box is picked, [0] is the next one.
        for (Transform* t : level()->children())
            if (auto* b = t->gameObject().getComponent<BoxTrigger>()) out.push_back(b);
        return out;
    }
    TriggerCallback* relayAt(const std::string& path) {
        Transform* t = level()->find(path);
        return t ? t->gameObject().getComponent<TriggerCallback>() : nullptr;
    }
    // Starts the run with a tap on the road.
    void start(Harness& g) {
        // The press switches the controller from Playing to Running and sets canMove; the step
        // after it gives the run a further frame.
        g.tap({270, 600});
        g.step();
    }
    // A contact of `mine` with `other`'s collider, normal toward the climber.
    Collision contact(Collider* mine, GameObject* other, Vector3 normal = {0, 0, -1}) {
        Collision c;
        c.collider = other->getComponent<Collider>();
        c.gameObject = other;
        c.transform = &other->transform();
        c.thisCollider = mine;
        c.contacts.push_back({mine->transform().position(), normal, 0, mine, c.collider});
        return c;
    }
    GameObject* wallOn(Harness& g, const char* layer) {
        GameObject* w = g.scene().createObject(std::string("test_") + layer);
        w->setLayer(LayerMask::nameToLayer(layer));
        w->transform().setPosition({100, 0, 100});
        w->addComponent<BoxCollider>();
        return w;
    }
    // Picks up `n` road boxes, one frame apart.
    void pick(Harness& g, int n) {
        // The list is taken once before picking, because a picked box leaves the level's children.
        // When the level has fewer than n boxes, fewer are picked, so a test that needs the exact
        // number must check it.
        std::vector<BoxTrigger*> boxes = roadBoxes();
        for (int i = 0; i < n && i < static_cast<int>(boxes.size()); ++i) {
            boxes[static_cast<std::size_t>(i)]->enter(*bodyCollider());
            // Without this step the boxes would share a frame, and the last one could not be
            // knocked off right after.
            g.step();
        }
    }
    int played(const std::string& clip) {
        int n = 0;
        for (auto& r : Audio::recorded()) n += r.clip == clip;
        return n;
    }

    Harness h;
    TottlenMain* main = nullptr;
    StackPerson* person = nullptr;
};

TEST_F(TottlenScene, SetUpBuildsTheStaircaseAndTheRunStartsAtTheFirstPress) {
    load(h);
    EXPECT_EQ(main->_mode, 2);
    EXPECT_EQ(main->_score, 0);
    EXPECT_EQ(main->_bonusIndex, 1);
    EXPECT_EQ(engine::testing::countEvents("level_started"), 0) << "sent at the first press, not at set-up";
    Transform* items = level()->find("bonus_stairs/item_parent");
    ASSERT_EQ(main->_bonusItemParent.get(), items);
    Transform* tmpl = items->find("item_template");
    EXPECT_FALSE(tmpl->gameObject().activeSelf());
    // World position of the template, read after set-up: createBonusItems turns the template off
    // but does not move it, so it still marks step 0.
    const Vector3 origin = tmpl->position();
    for (int i = 0; i < 10; ++i) {
        Transform* step = items->find(std::to_string(i));
        ASSERT_NE(step, nullptr) << i;
        EXPECT_TRUE(step->gameObject().activeSelf());
        EXPECT_THAT(step->position(), engine::testing::IsWithin(origin + Vector3(-2.0f * i, 1.0f * i, 0), 1e-4f)) << i;
        EXPECT_THAT(step->localEulerAngles(), engine::testing::IsWithin(Vector3(0, 90, 0), 1e-3f));
        EXPECT_EQ(step->find("ui/title")->gameObject().getComponent<RichTextMesh>()->text, std::to_string(i + 1) + "X");
        EXPECT_EQ(step->find("trigger")->gameObject().getComponent<TriggerCallback>()->user_tag, i + 1);
        EXPECT_TRUE(static_cast<bool>(step->find("trigger")->gameObject().getComponent<TriggerCallback>()->_callback))
            << "the new steps' relays are hooked too";
    }
    EXPECT_THAT(items->find("end_wall")->position(), engine::testing::IsWithin(origin + Vector3(-20, 10, 0), 1e-4f));
    EXPECT_FALSE(person->canMove);

    start(h);
    EXPECT_EQ(main->_mode, TottlenMain::Running);
    EXPECT_TRUE(person->canMove);
    EXPECT_EQ(engine::testing::countEvents("level_started"), 1);
    // The staircase travels with him along z, its x and y kept.
    h.stepSeconds(1);
    // At speed 6 one frame covers about 0.1, so the tolerance allows the staircase to be a frame
    // behind him.
    EXPECT_NEAR(items->position().z, person->transform().position().z, 0.2f);
    EXPECT_GT(person->transform().position().z, 4);
    EXPECT_FLOAT_EQ(items->position().x, 0);
    // A stop wall takes the finger away and sends him left, without the staircase's rules.
    relayAt("stop_wall")->onTriggerEnter(*bodyCollider());
    EXPECT_FALSE(person->canInteract);
    EXPECT_EQ(person->mode, 1);
    EXPECT_FALSE(person->isBonusState);
}

TEST_F(TottlenScene, PickedBoxesStackUnderHimAndPayACoinEach) {
    load(h);
    GlobalData::setInt("coins", 0);
    Audio::clearRecorded();
    Haptics::clear();
    const float y0 = person->transform().position().y;
    std::vector<BoxTrigger*> boxes = roadBoxes();
    ASSERT_GE(boxes.size(), 3u);
    // Two boxes in one frame: one sound, one pulse; both stack.
    boxes[0]->enter(*bodyCollider());
    // No step lies between the two calls, so _frameCount is the same for both and the second box
    // finds the sound already played.
    boxes[1]->enter(*bodyCollider());
    EXPECT_EQ(played("audio/beng_0"), 1);
    EXPECT_EQ(Haptics::played().size(), 1u);
    EXPECT_EQ(person->boxCount(), 2);
    EXPECT_NEAR(person->transform().position().y, y0 + 2.02f, 1e-4f);
    EXPECT_FALSE(boxes[0]->getComponent<Collider>()->isTrigger) << "a stacked box is solid";
    EXPECT_EQ(boxes[1]->transform().parent(), person->_stackParent.get());
    EXPECT_THAT(boxes[1]->transform().localPosition(), engine::testing::IsWithin(Vector3(0, -1, 0), 1e-5f));
    EXPECT_EQ(main->_score, 2);
    EXPECT_EQ(GlobalData::intByKey("coins"), 2);
    EXPECT_EQ(person->_animatorUpdate->animator->getInteger("state"), StackPerson::kCarryState);
    EXPECT_FALSE(person->_animatorUpdate->_updateAnimator);
    // The follow point and the camera follow the stack.
    EXPECT_FLOAT_EQ(person->_followPoint->localPosition().y, -1);
    EXPECT_FLOAT_EQ(main->followCamera->getCurrentTargetFOV(), 39);
    // A box used once pays nothing more.
    boxes[0]->enter(*bodyCollider());
    EXPECT_EQ(main->_score, 2);
    h.step();
    boxes[2]->enter(*bodyCollider());
    EXPECT_EQ(played("audio/beng_0"), 2) << "a later frame sounds again";
    EXPECT_EQ(person->boxCount(), 3);
}

// The stray collider has no climber above it, so the box is marked used without joining a stack;
// the climber's own entry afterwards must find it spent.
TEST_F(TottlenScene, ABoxSomethingElseTouchedFirstIsUsedUp) {
    load(h);
    GameObject* stray = wallOn(h, "Default");
    BoxTrigger* box = roadBoxes()[0];
    box->enter(*stray->getComponent<Collider>());
    EXPECT_TRUE(box->disEnabledTrigger);
    box->enter(*bodyCollider());
    EXPECT_EQ(person->boxCount(), 0);
    EXPECT_EQ(main->_score, 0);
}

// Runs the rows in order against one stack of four: three misses leave it at 4, then the wall
// takes it to 3 and the obstacle to 2. The climber was never started, so he stands still while the
// contacts are made up for him.
TEST_F(TottlenScene, SideHitsKnockBoxesOffAndLeaveThemBehind) {
    load(h);
    GameObject* road = wallOn(h, "road");
    GameObject* obstacle = wallOn(h, "obstacle");
    GameObject* other = wallOn(h, "Default");
    pick(h, 4);
    ASSERT_EQ(person->boxCount(), 4);
    std::vector<Transform*> stack = person->_stackParent->children();
    Audio::clearRecorded();
    Haptics::clear();

    struct Case {
        GameObject* with;
        bool left;
        Vector3 normal;
        bool knocked;
        const char* what;
    } cases[] = {
        {road, false, {1, 0, 0}, false, "forward along the road's wall"},
        {other, false, {0, 0, -1}, false, "another layer"},
        {obstacle, false, math::up, false, "on top of an obstacle"},
        {road, true, {1, 0, 0}, true, "left into the road's wall"},
        {obstacle, false, {0, 0, -1}, true, "an obstacle ahead"},
    };
    int left = 4;
    for (const Case& c : cases) {
        // The last child is the lowest box; it is read again for each row because a knock changes
        // which one that is.
        Transform* bottom = person->_stackParent->children().back();
        person->isGoLeft = c.left;
        person->processCollision(contact(bottom->gameObject().getComponent<Collider>(), c.with, c.normal));
        if (c.knocked) --left;
        EXPECT_EQ(person->boxCount(), left) << c.what;
        EXPECT_EQ(bottom->parent() == person->_stackParent.get(), !c.knocked) << c.what;
        h.step();
    }
    // Each knock clicked and pulsed by its impact class; the misses did neither.
    EXPECT_EQ(played("audio/click"), 2);
    ASSERT_EQ(Haptics::played().size(), 2u);
    EXPECT_EQ(Haptics::played()[0], Haptics::Impact::Medium);
    EXPECT_EQ(Haptics::played()[1], Haptics::Impact::Heavy);
    // Left behind in the level where they were; the others keep their places.
    EXPECT_EQ(stack[3]->parent(), level());
    EXPECT_EQ(stack[2]->parent(), level());
    EXPECT_THAT(stack[1]->localPosition(), engine::testing::IsWithin(Vector3(0, -1, 0), 1e-5f));
    EXPECT_FLOAT_EQ(person->_followPoint->localPosition().y, -1);

    // A contact without points, and the body rubbing a wall while boxes remain, knock nothing.
    Collision none = contact(bodyCollider(), obstacle);
    none.contacts.clear();
    person->processCollision(none);
    // removeBox refuses because the capsule is not a child of the stack, and the two boxes left
    // keep processCollision from going on to the fall.
    person->processCollision(contact(bodyCollider(), obstacle));
    EXPECT_EQ(person->boxCount(), 2);
    EXPECT_FALSE(person->isDead);
    EXPECT_EQ(played("audio/click"), 2);
}

TEST_F(TottlenScene, NoBoxIsKnockedOffInTheFrameOneWasAdded) {
    load(h);
    GameObject* obstacle = wallOn(h, "obstacle");
    pick(h, 1);
    // pick() ended with a step, but this second box is added without one. Its frame is still the
    // current one, so the same contact fails first and works after the step below.
    roadBoxes()[1]->enter(*bodyCollider());
    Transform* bottom = person->_stackParent->children().back();
    person->processCollision(contact(bottom->gameObject().getComponent<Collider>(), obstacle));
    EXPECT_EQ(person->boxCount(), 2);
    h.step();
    person->processCollision(contact(bottom->gameObject().getComponent<Collider>(), obstacle));
    EXPECT_EQ(person->boxCount(), 1);
    EXPECT_FALSE(person->_animatorUpdate->_updateAnimator) << "carrying";
    h.step();
    // The count reaches 0 in the call below, yet the contact names the box's collider and not the
    // capsule, so processCollision stops before the fall.
    Transform* last = person->_stackParent->children().back();
    person->processCollision(contact(last->gameObject().getComponent<Collider>(), obstacle));
    EXPECT_EQ(person->boxCount(), 0);
    EXPECT_FALSE(person->isDead) << "a box took the hit, not his body";
    EXPECT_TRUE(person->_animatorUpdate->_updateAnimator) << "with no box the automatic states come back";
}

// One contact with an empty stack has two endings, chosen by isBonusState alone. Each pass uses
// its own harness, so the second ending starts from a newly loaded scene.
TEST_F(TottlenScene, TheBodyHittingWithNoBoxFallsAsARagdollOrDancesOnTheStairs) {
    for (bool stairs : {false, true}) {
        Harness g;
        load(g);
        start(g);
        GameObject* obstacle = wallOn(g, "obstacle");
        person->isBonusState = stairs;
        person->processCollision(contact(bodyCollider(), obstacle));
        EXPECT_TRUE(person->_stopCheckCollision);
        AnimatorUpdate* driver = person->_animatorUpdate.get();
        if (!stairs) {
            EXPECT_TRUE(person->isDead);
            EXPECT_FALSE(person->canMove);
            EXPECT_EQ(driver->animator->getInteger("state"), AnimatorUpdate::DIE);
            EXPECT_FALSE(driver->animator->enabled());
            EXPECT_FALSE(bodyCollider()->enabled()) << "the bones replace the capsule";
            Transform* head = person->transform().find("character/hips/spine/spine2/head");
            auto* headBody = head->gameObject().getComponent<RigidBody>();
            EXPECT_FALSE(headBody->isKinematic);
            EXPECT_THAT(headBody->velocity(), engine::testing::IsWithin(person->transform().forward() * -4.0f, 1e-3f));
            auto* puppet = person->transform().find("character")->gameObject().getComponent<RagdollPuppet>();
            EXPECT_EQ(puppet->getMode(), RagdollPuppet::Mode::Loose);
            EXPECT_EQ(puppet->getPinWeight(), 0);
            g.stepSeconds(1.2f);
            EXPECT_EQ(main->_mode, -4);
            EXPECT_NE(g.find("Canvas/failed"), nullptr);
        } else {
            EXPECT_FALSE(person->isDead);
            EXPECT_EQ(driver->animator->getInteger("state"), AnimatorUpdate::DANCE);
            EXPECT_FALSE(driver->updateForward);
            EXPECT_THAT(person->transform().forward(), engine::testing::IsWithin(math::right, 1e-4f));
            // No end relay was touched: stateRunning alone finds the bonus flag with an empty
            // stack and enters the win.
            g.stepSeconds(1.2f);
            EXPECT_EQ(main->_mode, -3) << "out of boxes on the stairs wins";
        }
        // Later contacts are no longer handled.
        person->processCollision(contact(bodyCollider(), obstacle));
    }
}

// Traces the payment: ten boxes pay 10 at once, step 4 then pays 10 * 4 = 40, together 50, while
// the finished event reports the 40 alone.
TEST_F(TottlenScene, TenBoxesAndTheFourthStepPayTenThenFortyCoins) {
    load(h);
    start(h);
    GlobalData::setInt("coins", 0);
    pick(h, 10);
    ASSERT_EQ(main->_score, 10);
    EXPECT_EQ(GlobalData::intByKey("coins"), 10);
    relayAt("bonus")->onTriggerEnter(*bodyCollider());
    EXPECT_TRUE(person->isBonusState);
    EXPECT_FALSE(person->canInteract);
    EXPECT_EQ(person->mode, 1);
    EXPECT_FLOAT_EQ(main->followCamera->direction.x, 0.98f);
    // Steps 1 to 4 reached in turn; the last reached counts and shows its confetti.
    for (int i = 0; i < 4; ++i) relayAt("bonus_stairs/item_parent/" + std::to_string(i) + "/trigger")->onTriggerEnter(*bodyCollider());
    EXPECT_EQ(main->_bonusIndex, 4);
    EXPECT_TRUE(level()->find("bonus_stairs/item_parent/3/confetti")->gameObject().activeSelf());
    relayAt("bonus_stairs/item_parent/end_wall/trigger")->onTriggerEnter(*bodyCollider());
    EXPECT_FALSE(person->canMove);
    EXPECT_EQ(person->_animatorUpdate->animator->getInteger("state"), AnimatorUpdate::DANCE);
    // A contact that lasts after the end neither knocks a box off the winner nor sets him running again.
    const int left = person->boxCount();
    Transform* bottom = person->_stackParent->children().back();
    person->processCollision(contact(bottom->gameObject().getComponent<Collider>(), wallOn(h, "obstacle")));
    EXPECT_EQ(person->boxCount(), left);
    // stop() has cleared the remembered velocity and _stopCheckCollision ends processCollision at
    // its first line, so the contact changes neither the stack nor the speed.
    EXPECT_THAT(person->body()->velocity(), engine::testing::IsWithin(Vector3(0), 1e-4f));
    h.stepSeconds(1.2f);
    EXPECT_EQ(main->_mode, -3);
    EXPECT_EQ(GlobalData::intByKey("coins"), 50);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 1);
    const AnalyticsEvent* done = engine::testing::lastEvent("level_finished");
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->won);
    EXPECT_EQ(done->score, 40);
}

// He dies with two boxes in the stack, so the loss is reported with a score of 2 and the 2 coins
// already paid stay.
TEST_F(TottlenScene, AFallenClimberNeitherWinsNorPicksUpAnything) {
    load(h);
    start(h);
    GlobalData::setInt("coins", 0);
    pick(h, 2);
    person->Die();
    // His ragdoll slides into a box, the bonus and the end: nothing of it counts.
    BoxTrigger* box = roadBoxes()[0];
    // The capsule is switched off by now; calling the handlers by hand tests that they refuse a
    // dead climber themselves, without help from the disabled collider.
    box->enter(*bodyCollider());
    relayAt("bonus")->onTriggerEnter(*bodyCollider());
    relayAt("bonus_stairs/item_parent/end_wall/trigger")->onTriggerEnter(*bodyCollider());
    EXPECT_FALSE(person->isBonusState);
    EXPECT_EQ(main->_score, 2);
    h.stepSeconds(2.5f);
    EXPECT_EQ(main->_mode, -4);
    EXPECT_EQ(engine::testing::countFinished(true), 0);
    EXPECT_EQ(engine::testing::countFinished(false), 1);
    EXPECT_EQ(engine::testing::lastEvent("level_finished")->score, 2);
    EXPECT_EQ(GlobalData::intByKey("coins"), 2);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 0);
}

// Three boxes are still in the stack, so the win comes from the end relay and not from running out
// on the stairs.
TEST_F(TottlenScene, AWinDecidedFirstIsNotTurnedIntoALoss) {
    load(h);
    start(h);
    pick(h, 3);
    relayAt("bonus")->onTriggerEnter(*bodyCollider());
    relayAt("bonus_stairs/item_parent/end_wall/trigger")->onTriggerEnter(*bodyCollider());
    ASSERT_EQ(main->_mode, 3);
    // Dying while the win waits changes nothing, and a second end starts no second win.
    person->Die();
    relayAt("bonus_stairs/item_parent/end_wall/trigger")->onTriggerEnter(*bodyCollider());
    h.stepSeconds(2.5f);
    EXPECT_EQ(main->_mode, -3);
    EXPECT_EQ(engine::testing::countFinished(true), 1);
    EXPECT_EQ(engine::testing::countFinished(false), 0);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 1);
}

// A scripted player: taps to start, then holds the finger for a number of frames once the climber has
// passed each z of its route (a route of (0, frames) holds from the start).
struct Player {
    Harness& g;
    TottlenMain& m;
    // Pairs of z and number of frames, in rising z: an entry is used only when the ones before it
    // are done.
    std::vector<std::pair<float, int>> route;

    // Plays until a result panel shows or `seconds` pass; true when it was won.
    bool play(float seconds) {
        g.tap({270, 600});
        std::size_t next = 0;
        int hold = 0;
        // Counts 60 frames to a second, so play(60) gives up after 3600 frames. A run that is
        // still undecided then returns false, the same as a loss.
        for (int frame = 0; frame < static_cast<int>(seconds * 60) && m._mode != -3 && m._mode != -4; ++frame) {
            StackPerson* p = m._person.get();
            if (!p) return false;
            // A new hold waits until the last one is over. The entry {10, 35} presses in the first
            // frame he is at z = 10 or beyond and keeps the finger down for 35 steps, about 3.5
            // units to the left at speed 6.
            if (hold == 0 && next < route.size() && p->transform().position().z >= route[next].first) {
                hold = route[next++].second;
                g.press({270, 600});
            }
            g.step();
            if (hold > 0 && --hold == 0) g.release();
        }
        g.release();
        return m._mode == -3;
    }
};

struct Route {
    int level;
    std::vector<std::pair<float, int>> route;
    bool wins;
    const char* what;
};

// Each level has at least one route that wins and one that loses, so a change to speed, rules or
// level layout that makes a level unwinnable or harmless can show here.
TEST_F(TottlenScene, EveryLevelIsWonAndLostByScriptedPlayers) {
    const Route routes[] = {
        {0, {}, true, "straight ahead over the low blocks"},
        {0, {{0, 600}}, false, "holding from the start runs into the left wall empty-handed"},
        {1, {{10, 35}}, true, "one move left past the high block"},
        {1, {}, false, "straight ahead into the block four high with three boxes"},
        {1, {{0, 600}}, false, "holding from the start"},
        {2, {{14.5f, 25}, {28, 25}}, true, "two moves left"},
        {2, {{14.5f, 25}}, false, "one move left, then into the block five high"},
        {2, {{0, 600}}, false, "holding from the start"},
    };
    for (const Route& r : routes) {
        Harness g;
        GlobalData::setInt("current_level", r.level);
        GlobalData::setInt("coins", 0);
        ASSERT_TRUE(g.load("tottlen/scene"));
        auto* m = g.component<TottlenMain>("Canvas");
        g.step();
        ASSERT_EQ(m->_level, r.level);
        Player player{g, *m, r.route};
        const bool won = player.play(60);
        EXPECT_EQ(won, r.wins) << "level " << r.level << ": " << r.what << " (mode " << m->_mode << ", boxes "
                               << (m->_person ? m->_person->boxCount() : -1) << ")";
        EXPECT_EQ(GlobalData::intByKey("current_level"), r.level + (r.wins ? 1 : 0)) << r.what;
        // The two counts tell a real loss from a time-out, where play() also returns false but the
        // run has no result yet. The expected 0 and 1 rely on the counts starting fresh with each
        // harness.
        EXPECT_EQ(engine::testing::countFinished(true), r.wins ? 1 : 0) << r.what;
        EXPECT_EQ(engine::testing::countFinished(false), r.wins ? 0 : 1) << r.what;
        if (r.wins) {
            EXPECT_GE(m->_bonusIndex, 2) << r.what << ": the stairs were climbed";
            // One coin per box and the score times the multiplier add up to score * (1 +
            // multiplier): 5 boxes and step 3 would give 5 + 15 = 20.
            EXPECT_EQ(GlobalData::intByKey("coins"), m->_score * (1 + m->_bonusIndex)) << r.what;
        } else {
            EXPECT_TRUE(m->_person->isDead) << r.what;
        }
    }
}

}  // namespace
