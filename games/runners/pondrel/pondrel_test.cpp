/*
 * Checks the influencer runner from its number rules up to whole levels played by a scripted drag.
 * Two plain tests cover the rules; the others load the scene through a fixture whose set-up ends
 * with a level waiting for a press. Some take loose gates by hand, some put the runner near the
 * path's end and call the loop once, and two steer complete runs from a plan of the gate rows.
 * Saved coins carry over from level to level within a test, while play() clears the analytics, so
 * the finished counts belong to one level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/motion/AnimatorUpdate.h"
#include "framework/motion/PersonController.h"
#include "games/runners/pondrel/Game.h"
#include "games/runners/pondrel/GroupChecker.h"
#include "games/runners/pondrel/ObstacleObject.h"
#include "games/runners/pondrel/Pondrel.h"
#include "games/runners/pondrel/PondrelRules.h"
#include "games/runners/pondrel/Streamer.h"
#include "platform/animation/Animator.h"
#include "platform/packages/Spline.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Analytics.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;
using namespace pondrel;
using engine::testing::countFinished;
using engine::testing::textAt;

namespace {

// The absolute value matters because q and -q are the same rotation: a full turn may end at either
// sign.
bool isIdentity(const Quaternion& q) { return std::abs(glm::dot(q, math::identity)) > 0.9999f; }

TEST(PondrelRules, GatesRanksAndPlatforms) {
    // The seven kinds; anything else gives nothing instead of reading past the table.
    const int values[] = {10, -20, 20, -40, 100, 50, -100};
    for (int type = 1; type <= 7; ++type) EXPECT_EQ(rules::gateValue(type), values[type - 1]) << type;
    for (int type : {0, 8, -1, INT_MIN, INT_MAX}) EXPECT_EQ(rules::gateValue(type), 0) << type;

    struct Rank {
        int followers, rank, platform;
        const char* name;
        float fill;
    };
    // The counts sit on both sides of the band edges: 100 is still rank 0 with a full plate, while
    // 301 opens rank 3 with (301 - 300) / 100 = 0.01. Below 0 the fill is held at 0, and 1500
    // would give 11 but is held at 1.
    const Rank ranks[] = {{-20, 0, 0, "Nano", 0},      {0, 0, 0, "Nano", 0},        {90, 0, 0, "Nano", 0.9f},
                          {100, 0, 0, "Nano", 1},      {110, 1, 0, "Micro", 0.1f},  {200, 1, 0, "Micro", 1},
                          {250, 2, 1, "Mid-tier", 0.5f}, {300, 2, 1, "Mid-tier", 1}, {301, 3, 2, "Macro", 0.01f},
                          {400, 3, 2, "Macro", 1},     {401, 4, 3, "Mega", 0.01f},  {1500, 4, 3, "Mega", 1}};
    for (const Rank& c : ranks) {
        SCOPED_TRACE(c.followers);
        const int rank = rules::rankOf(c.followers);
        EXPECT_EQ(rank, c.rank);
        EXPECT_STREQ(rules::rankName(rank), c.name);
        EXPECT_EQ(rules::platformIndex(rank), c.platform);
        EXPECT_FLOAT_EQ(rules::plateFill(c.followers), c.fill);
    }
    const int walks[] = {26, 27, 28, 32, 32};
    for (int rank = 0; rank < 5; ++rank) EXPECT_EQ(rules::walkState(rank), walks[rank]);
    // Ranks outside the table take the nearest end: 7 is read as 4, and -3 below as 0.
    EXPECT_EQ(rules::walkState(7), 32);
    EXPECT_STREQ(rules::rankName(-3), "Nano");
}

TEST(PondrelRules, NumberFormatAndCommentRate) {
    struct Case {
        long long n;
        const char* text;
    };
    // The format cuts and does not round: 999999 / 1000 is 999. A negative count falls under the
    // first branch and prints in full, and the largest long long still goes through the "B"
    // branch.
    const Case cases[] = {{-20, "-20"}, {0, "0"},          {999, "999"},         {1000, "1K"},
                          {1500, "1K"}, {999999, "999K"}, {2500000, "2M"},      {2000000000, "2B"},
                          {LLONG_MAX, "9223372036B"}};
    for (const Case& c : cases) EXPECT_EQ(Pondrel::getSimpleFormat(c.n), c.text) << c.n;

    // In floating point: 100 followers a line every 0.5 s, 500 every 0.1 s, 3 every 16.7 s (not 16).
    EXPECT_FLOAT_EQ(rules::commentWait(100), 0.5f);
    EXPECT_FLOAT_EQ(rules::commentWait(500), 0.1f);
    EXPECT_FLOAT_EQ(rules::commentWait(3), 50.0f / 3.0f);
    EXPECT_FLOAT_EQ(rules::commentWait(1000), 0.05f);
    // Zero and negative counts are raised to 1 before the division, which gives 50 / 1 and avoids
    // dividing by zero.
    for (int f : {0, -20, INT_MIN}) EXPECT_FLOAT_EQ(rules::commentWait(f), 50) << f;
}

// One freshly loaded scene per test, with `main` on its controller. The accessors go through
// `main` on each call because a level is built with its own runner and path: pointers kept from
// before play() or a tap on the next button belong to the old level.
class PondrelScene : public ::testing::Test {
protected:
    void SetUp() override {
        registerGame();
        Analytics::clear();
        h = std::make_unique<engine::testing::Harness>();
        ASSERT_TRUE(h->load("pondrel/scene")) << h->loadError();
        main = h->component<Pondrel>("Canvas");
        ASSERT_NE(main, nullptr);
        h->step();
        ASSERT_EQ(main->_mode, Playing);
    }

    // Builds `level` again, as the debug box would.
    void play(int level) {
        // The saved level has to be written before the step, since the set-up run by that step
        // builds the level from it. The analytics are cleared afterwards, so events of earlier
        // levels and of the set-up itself do not count.
        GlobalData::setInt("current_level", level);
        main->_mode = LoopState::SetUp;
        h->step();
        Analytics::clear();
        ASSERT_EQ(main->_mode, Playing);
        ASSERT_NE(streamer(), nullptr);
        ASSERT_NE(spline(), nullptr);
    }

    Streamer* streamer() { return main->_streamer.get(); }
    PersonController* steering() { return streamer()->personContrller.get(); }
    // Null when no level is built or it has no "path"; play() checks this once, so lateral() and
    // plan() can use the result directly.
    Spline* spline() {
        Transform* t = main->levelRoot() ? main->levelRoot()->find("path") : nullptr;
        return t ? t->gameObject().getComponent<Spline>() : nullptr;
    }
    GameObject* model(int rank) { return &streamer()->person(rank)->gameObject(); }
    int animatorState() { return streamer()->animatorUpdate->animator->getInteger("state"); }

    // The level without its gates, for runs that take gates by hand.
    void clearGates() { destroyImmediate(&main->levelRoot()->find("gates")->gameObject()); }

    // A gate of `type` on its own, under the level.
    ObstacleObject* looseGate(int type) {
        // Hung under the level on purpose: taking a gate must detach it, and a test can only see
        // that if it had a parent. It has no GroupChecker above it, so it stands for a gate
        // without a group.
        GameObject* g = h->scene().createObject("gate");
        g->transform().setParent(main->levelRoot());
        auto* gate = g->addComponent<ObstacleObject>();
        gate->type = type;
        return gate;
    }

    // Lateral offset of a world point from the path, along the side the steering moves to for a drag right.
    float lateral(const Vector3& p) {
        // The path's direction is flattened first, so slopes do not tilt the side vector. For a
        // forward of (0, 0, 1) the cross product with down is (1, 0, 0), and a point 2 units
        // towards +x from the path gives 2.
        auto s = spline()->project(p);
        Vector3 f(s->forward.x, 0, s->forward.z);
        Vector3 side = math::normalized(glm::cross(math::normalized(f), math::down));
        return glm::dot(p - s->position, side);
    }

    // Where the scripted player wants to be at each row of gates: the best (or worst) gate of a pair, a
    // single gate taken when it helps (or hurts), the middle for a full-width gate.
    struct Row {
        double percent;
        float target;
    };
    std::vector<Row> plan(bool toWin) {
        std::vector<Row> rows;
        for (Transform* row : main->levelRoot()->find("gates")->children()) {
            std::vector<ObstacleObject*> gates = row->gameObject().getComponentsInChildren<ObstacleObject>(false);
            if (gates.empty()) continue;
            // Puts the wanted gate first: the highest value for a win, the lowest for a loss.
            std::sort(gates.begin(), gates.end(), [&](ObstacleObject* a, ObstacleObject* b) {
                return toWin ? a->value() > b->value() : a->value() < b->value();
            });
            ObstacleObject* pick = gates.front();
            float target = lateral(pick->transform().position());
            // A lone gate of the wrong sign is dodged by aiming for the mirrored lane: one at 1.5
            // is passed at -1.5. A full-width gate has its centre near 0, so mirroring it changes
            // little.
            if (gates.size() == 1 && (pick->value() > 0) != toWin) target = -target;
            // The row's own position gives the place along the path, so both gates of a pair share
            // one percent.
            rows.push_back({spline()->project(row->position())->percent, target});
        }
        return rows;
    }

    // Presses below the middle of the screen and steers by dragging toward the planned lane until the
    // path ends or the level is lost.
    void runPath(bool toWin) {
        // Planned before the press, while the gates are still in place: a gate that is taken
        // leaves its row and is destroyed.
        const std::vector<Row> rows = plan(toWin);
        const Vector2 down(270, 300);
        h->press(down);
        h->step();
        ASSERT_EQ(main->_mode, Pondrel::Running);
        // The limit of 2400 frames ends the loop if the runner gets stuck; the caller's check of
        // the mode then reports it.
        for (int frame = 0; frame < 60 * 40 && main->_mode == Pondrel::Running; ++frame) {
            Vector3 p = streamer()->transform().position();
            const double at = spline()->project(p)->percent;
            float target = 0;
            // Picks the first row not yet passed, which relies on the rows being listed in path
            // order. The slack of 0.004 holds the lane until the runner is a little beyond the
            // row, so it does not swerve off while still in the gate. After the last row the
            // target stays 0, the middle.
            for (const Row& r : rows)
                if (r.percent > at - 0.004) {
                    target = r.target;
                    break;
                }
            // Canvas units are two pixels here; the drag speed is 0.036 units per second per canvas unit.
            const float drag = std::clamp((target - lateral(p)) * 110.0f, -320.0f, 320.0f);
            // Half a unit to the side asks for 0.5 * 110 = 55 canvas units, so the pointer goes
            // 27.5 pixels from the press. The clamp keeps it within 160 pixels either way, x from
            // 110 to 430.
            h->moveTo({down.x + drag / 2, down.y});
            h->step();
        }
        h->release();
        // One more step after the release lets the loop act on the state it has just reached: a
        // lost run is at LostShown when this returns, while a won one is still on its way to the
        // platform.
        h->step();
    }

    std::unique_ptr<engine::testing::Harness> h;
    Pondrel* main = nullptr;
};

TEST_F(PondrelScene, SetUpShowsTheRunnerAtRankNanoWithAHundredFollowers) {
    EXPECT_EQ(streamer()->follower, 100);
    EXPECT_EQ(streamer()->getStageName(), "Nano");
    EXPECT_EQ(textAt(*h, "camera_target/ui/level"), "Nano");
    EXPECT_EQ(textAt(*h, "camera_target/ui/number"), "100");
    // The header is already filled in while the panel is hidden: textAt reads its text although
    // find gives null for the panel on the next line.
    EXPECT_EQ(textAt(*h, "Canvas/livestream/header/title"), "Viewer:\n100");
    EXPECT_EQ(h->find("Canvas/livestream"), nullptr);
    EXPECT_NE(h->find("Canvas/top_buttons"), nullptr);
    EXPECT_TRUE(model(0)->activeSelf());
    for (int r = 1; r < 5; ++r) EXPECT_FALSE(model(r)->activeSelf()) << r;
    EXPECT_EQ(streamer()->animatorUpdate->animator.get(), model(0)->getComponent<Animator>());
    EXPECT_EQ(steering()->pathProjector.get(), &h->find("camera_target")->transform());
    // Steering stays off until the press that starts the run, so tests that take gates without a
    // press switch it on themselves.
    EXPECT_FALSE(steering()->enabledInteraction);
    // A press on a button does not start the run.
    engine::testing::tapPath(*h, "Canvas/top_buttons/settings/btn_set");
    EXPECT_EQ(main->_mode, Playing);
}

TEST_F(PondrelScene, EveryGateOfEveryLevelShowsWhatItGives) {
    for (int level = 0; level < main->levelCount; ++level) {
        SCOPED_TRACE(level);
        play(level);
        auto gates = main->levelRoot()->gameObject().getComponentsInChildren<ObstacleObject>(false);
        ASSERT_GE(gates.size(), 5u);
        for (ObstacleObject* g : gates) {
            const int v = g->value();
            // Zero would mean a type outside 1 to 7, a gate that changes nothing when taken.
            ASSERT_NE(v, 0) << g->type;
            Text* label = g->transform().find("ui/title")->gameObject().getComponent<Text>();
            EXPECT_EQ(label->text, (v > 0 ? "+" : "") + std::to_string(v));
        }
    }
}

TEST_F(PondrelScene, TheSevenGatesChangeCountRankAndModel) {
    clearGates();
    struct Step {
        int type, followers;
        const char* rank;
        int shown;
    };
    // From 100: each gate of the table in turn.
    const Step steps[] = {{1, 110, "Micro", 1}, {2, 90, "Nano", 0},     {3, 110, "Micro", 1}, {5, 210, "Mid-tier", 2},
                          {6, 260, "Mid-tier", 2}, {5, 360, "Macro", 3}, {5, 460, "Mega", 4}, {4, 420, "Mega", 4},
                          {7, 320, "Macro", 3}, {8, 320, "Macro", 3},    {0, 320, "Macro", 3}};
    // Switched on by hand because no run was started. A demotion gives steering back only if it
    // was on before, so the check at the end of each step needs this.
    steering()->enabledInteraction = true;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.type);
        const int before = streamer()->follower;
        ObstacleObject* gate = looseGate(s.type);
        // The Ref turns empty when the object is destroyed, which a plain pointer could not show;
        // the check after the wait depends on it.
        Ref<GameObject> gateObject(&gate->gameObject());
        EXPECT_TRUE(gate->take(*streamer()));
        EXPECT_EQ(streamer()->follower, s.followers);
        // A gate leaves its parent at once, whatever it gave; only a gate that gives shows a tip.
        EXPECT_EQ(gate->transform().parent(), nullptr);
        // Tips are found by key, and either key counts. Types 8 and 0 at the end of the table
        // leave 320 unchanged and must show neither.
        const bool tip = static_cast<bool>(UtilsTips::s_objectByKey["increase"]) ||
                         static_cast<bool>(UtilsTips::s_objectByKey["decrease"]);
        EXPECT_EQ(tip, s.followers != before);
        EXPECT_EQ(textAt(*h, "camera_target/ui/level"), s.rank);
        // Long enough for both halves of a promotion (0.5 s) and the pause of a demotion (0.1 s),
        // so the checks below see a settled runner.
        h->stepSeconds(1.2f);
        EXPECT_FALSE(gateObject);
        EXPECT_EQ(streamer()->getStageName(), s.rank);
        for (int r = 0; r < 5; ++r) EXPECT_EQ(model(r)->activeSelf(), r == s.shown) << r;
        EXPECT_EQ(streamer()->animatorUpdate->animator.get(), model(s.shown)->getComponent<Animator>());
        EXPECT_EQ(animatorState(), rules::walkState(s.shown));
        EXPECT_TRUE(steering()->enabledInteraction);
        // Emptied so that a tip from this gate cannot pass for one of the next.
        UtilsTips::s_objectByKey.clear();
    }
}

TEST_F(PondrelScene, PromotionTurnsAndSwapsHalfwayDemotionSwapsAtOnce) {
    clearGates();
    steering()->enabledInteraction = true;
    Transform* characters = streamer()->characters();
    looseGate(1)->take(*streamer());  // 110: Micro
    h->step();
    EXPECT_EQ(animatorState(), Streamer::kPromotionState);
    EXPECT_TRUE(model(0)->activeSelf()) << "the old model turns away first";
    // 0.3 s is just past the first half turn of 0.25 s, where the models are swapped.
    h->stepSeconds(0.3f);
    EXPECT_TRUE(model(1)->activeSelf());
    EXPECT_FALSE(model(0)->activeSelf());
    // 0.6 s in total, past the second half at 0.5 s: the models face forward again and the walk of
    // rank 1 replaces the promotion state.
    h->stepSeconds(0.3f);
    EXPECT_TRUE(isIdentity(characters->localRotation()));
    EXPECT_EQ(animatorState(), 27);

    looseGate(2)->take(*streamer());  // 90: Nano at once, in the defeat pose, not steering for 0.1 s
    h->step();
    EXPECT_TRUE(model(0)->activeSelf());
    EXPECT_FALSE(model(1)->activeSelf());
    EXPECT_EQ(animatorState(), AnimatorUpdate::DEFEAT);
    EXPECT_FALSE(steering()->enabledInteraction);
    // Just past the steering pause of 0.1 s; the same delayed call also brings back the walk of
    // rank 0.
    h->stepSeconds(0.15f);
    EXPECT_TRUE(steering()->enabledInteraction);
    EXPECT_EQ(animatorState(), 26);
}

TEST_F(PondrelScene, AQuickDemotionWinsOverAPromotionStillTurning) {
    clearGates();
    steering()->enabledInteraction = true;
    looseGate(1)->take(*streamer());  // 110
    // Three frames are enough for update() to start the promotion, but far fewer than its first
    // half needs.
    h->step(3);
    looseGate(2)->take(*streamer());  // 90 before the turn is half done
    // A full second leaves time for both halves of the old promotion. Had its continuation
    // survived, the models would have been turned and the promotion state played over the walk.
    h->stepSeconds(1);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(model(r)->activeSelf(), r == 0) << r;
    EXPECT_TRUE(isIdentity(streamer()->characters()->localRotation()));
    EXPECT_EQ(animatorState(), 26);
    EXPECT_TRUE(steering()->enabledInteraction);
}

TEST_F(PondrelScene, TheEndOfTheRunCancelsALateSteeringResume) {
    clearGates();
    steering()->enabledInteraction = true;
    looseGate(5)->take(*streamer());  // 200
    h->stepSeconds(1);
    looseGate(2)->take(*streamer());  // 180: still Micro, no change
    looseGate(4)->take(*streamer());  // 140
    // No frame passes between these three gates, so update() sees a single change from rank 1 to
    // rank 0 and one pause begins.
    looseGate(7)->take(*streamer());  // 40: Nano, steering paused
    h->step();
    ASSERT_FALSE(steering()->enabledInteraction);
    streamer()->stopSteering();
    // Set after stopSteering, as at the end of a run. The demotion's delayed call is still pending
    // and would put walk 26 over the dance if its serial were still valid.
    streamer()->animatorUpdate->dance(34);
    // Well past the 0.1 s pause, so the delayed call has had its turn and must have left both
    // steering and dance alone.
    h->stepSeconds(0.5f);
    EXPECT_FALSE(steering()->enabledInteraction);
    EXPECT_EQ(animatorState(), 34);
}

TEST_F(PondrelScene, OnlyTheFirstGateOfAGroupAndOnlyOnceWithoutOne) {
    // A pair of the level: the first one reached counts, the other then gives nothing.
    Transform* pair = main->levelRoot()->find("gates/row_0");
    ASSERT_NE(pair->gameObject().getComponent<GroupChecker>(), nullptr);
    auto gates = pair->gameObject().getComponentsInChildren<ObstacleObject>(false);
    ASSERT_EQ(gates.size(), 2u);
    // Read before the gate is taken; the expected counts below build on it, so the test holds for
    // whatever pair the level starts with.
    const int first = gates[0]->value();
    Collider* body = streamer()->getComponent<Collider>();
    // The triggers are called directly with the runner's collider, so the result does not depend
    // on where the runner stands or on the physics step.
    gates[0]->onTriggerEnter(*body);
    gates[1]->onTriggerEnter(*body);
    EXPECT_EQ(streamer()->follower, 100 + first);
    EXPECT_FALSE(pair->gameObject().getComponent<GroupChecker>()->isGroupFull());

    // A gate without a group entered by two colliders of the runner in one step counts once.
    ObstacleObject* loose = looseGate(6);
    // A second collider on the same runner makes two entries possible; counting both would give
    // 200 + first instead of 150 + first.
    Collider* second = streamer()->gameObject().addComponent<SphereCollider>();
    loose->onTriggerEnter(*body);
    loose->onTriggerEnter(*second);
    EXPECT_EQ(streamer()->follower, 150 + first);
    // A collider that is not the runner's takes nothing.
    ObstacleObject* other = looseGate(5);
    other->onTriggerEnter(*h->find("world/level_parent/level/ground")->getComponent<Collider>());
    EXPECT_FALSE(other->taken());
    EXPECT_EQ(streamer()->follower, 150 + first);
}

TEST_F(PondrelScene, ThePlateNeverShowsANegativeCountTheViewerHeaderDoes) {
    streamer()->follower = -20;
    main->updateNumber();
    EXPECT_EQ(textAt(*h, "camera_target/ui/number"), "0");
    EXPECT_EQ(textAt(*h, "Canvas/livestream/header/title"), "Viewer:\n-20");
    EXPECT_FLOAT_EQ(h->find("camera_target/ui/fore")->getComponent<Image>()->fillAmount(), 0);
    streamer()->follower = 1500;
    main->updateNumber();
    EXPECT_EQ(textAt(*h, "camera_target/ui/number"), "1K");
    EXPECT_EQ(textAt(*h, "Canvas/livestream/header/title"), "Viewer:\n1K");
    streamer()->follower = 110;
    main->updateNumber();
    // 110 is rank 1 with base 100, so the fill is 10 / 100.
    EXPECT_NEAR(h->find("camera_target/ui/fore")->getComponent<Image>()->fillAmount(), 0.1f, 1e-6f);
}

TEST_F(PondrelScene, TheStreamPostsALineAndADollarAtTheFollowerRateAndPaysThemAsCoins) {
    struct Case {
        int followers, platform, dollars;
    };
    // About 5 s of stream: 100 followers a line each 0.5 s, 500 each 0.1 s; the wait is a float division
    // (in integers 500 followers would wait 0 s and post every frame).
    const Case cases[] = {{100, 0, 10}, {250, 1, 25}, {500, 3, 50}};
    // Summed over the cases, because the saved coins are not reset between levels: each stream
    // must add exactly its own dollars.
    int coins = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.followers);
        play(0);
        // The runner is carried from the start straight to the platform: no gates on the way.
        clearGates();
        // The press starts the run; it is released again at once, as no steering is needed from
        // here on.
        h->press({270, 300});
        h->step();
        h->release();
        streamer()->follower = c.followers;
        // Beyond kPathEnd (0.9), so the next loop step treats the path as finished.
        steering()->currentSplinePercent = 0.95;
        // Caught before the next physics step projects the runner again.
        main->_mode = Pondrel::Running;
        // A single loop step of zero length makes the decision on its own, without moving the
        // runner or running physics.
        main->loopStep(0);
        ASSERT_EQ(main->_mode, Pondrel::ToPlatform);
        EXPECT_FALSE(steering()->enabledInteraction);
        // The move takes 1.5 s, and 120 frames leave a margin for the arrival before the stream
        // begins.
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == Pondrel::Streaming; }, 120));
        Transform* platform = main->levelRoot()->find("road/level_end/platform_" + std::to_string(c.platform));
        EXPECT_LT(glm::length(streamer()->transform().position() - platform->position()), 0.05f);
        // Once the runner stands on the platform, its body must no longer be kinematic.
        EXPECT_FALSE(streamer()->getComponent<RigidBody>()->isKinematic);
        EXPECT_NE(h->find("Canvas/livestream"), nullptr);
        EXPECT_EQ(h->find("Canvas/top_buttons"), nullptr);
        EXPECT_EQ(animatorState(), 34);
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == WonShown; }, 60 * 7));
        // The loop's wait ends a frame or two after its time, so short waits post a little less often.
        EXPECT_LE(main->_earnDollars, c.dollars + 1);
        // The lower bound uses integer division: 10 dollars allow 7 to 11, 25 allow 18 to 26 and
        // 50 allow 37 to 51.
        EXPECT_GE(main->_earnDollars, c.dollars * 3 / 4);
        EXPECT_EQ(textAt(*h, "Canvas/livestream/dollar/title"), std::to_string(main->_earnDollars));
        // Each chat line comes with one dollar, so the two counters must agree whatever the timing
        // was.
        EXPECT_EQ(main->_currentCommentCount, main->_earnDollars);
        coins += main->_earnDollars;
        // The default of -1 keeps a missing entry from passing as a real amount.
        EXPECT_EQ(GlobalData::intByKey("coins", -1), coins);
        EXPECT_EQ(textAt(*h, "Canvas/top_buttons/coins/title"), std::to_string(coins));
        EXPECT_EQ(h->find("Canvas/livestream"), nullptr);
        EXPECT_NE(h->find("Canvas/success"), nullptr);
        EXPECT_EQ(countFinished(true), 1);
        // A chat line: the commenter's name in colour, then the remark.
        Transform* content = main->_commentsParent.get();
        // The panel is hidden by now, but its lines are still there to be read.
        ASSERT_GT(content->childCount(), 0);
        const std::string line = textAt(*h, "Canvas/livestream/comments/content/comment_item/title");
        EXPECT_EQ(line.rfind("<color=#a0fcff>", 0), 0u) << line;
        EXPECT_NE(line.find(": </color>"), std::string::npos) << line;
    }
}

TEST_F(PondrelScene, BelowZeroAtThePathEndLosesAndNeverStreams) {
    h->press({270, 300});
    h->step();
    h->release();
    streamer()->follower = -20;
    // The path's end is reached with a negative count, so both outcomes are due in the same step;
    // the loss has to win over the move to the platform.
    steering()->currentSplinePercent = 0.95;
    main->loopStep(0);
    EXPECT_EQ(main->_mode, Lost);
    h->step();
    EXPECT_EQ(main->_mode, LostShown);
    // Longer than the move and the stream together (1.5 s + 5 s), so a stream started by mistake
    // would show.
    h->stepSeconds(8);
    EXPECT_EQ(main->_mode, LostShown);
    EXPECT_EQ(h->find("Canvas/livestream"), nullptr);
    EXPECT_EQ(countFinished(true), 0);
    EXPECT_EQ(countFinished(false), 1);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 0);
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 0);
}

TEST_F(PondrelScene, EveryLevelIsWonAlongItsBestGates) {
    // The count at the path's end for the best gates, indexed by level. A new level needs its own
    // entry here, and a changed gate a new number.
    const int followers[] = {300, 260, 250};
    for (int level = 0; level < main->levelCount; ++level) {
        SCOPED_TRACE(level);
        play(level);
        runPath(true);
        ASSERT_EQ(main->_mode, Pondrel::ToPlatform) << "followers " << streamer()->follower;
        EXPECT_EQ(streamer()->follower, followers[level]);
        // 600 frames have to cover the move of 1.5 s, the stream of 5 s and the steps between the
        // states.
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == WonShown; }, 60 * 10));
        EXPECT_NE(h->find("Canvas/success"), nullptr);
        EXPECT_EQ(GlobalData::intByKey("current_level", -1), level + 1);
        EXPECT_EQ(countFinished(true), 1);
        EXPECT_EQ(countFinished(false), 0);
        EXPECT_GT(main->_earnDollars, 0);
        // Next: the following level (after the last, the first template again), set up and waiting.
        ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/success/btn_next"));
        EXPECT_EQ(main->_mode, Playing);
        EXPECT_EQ(main->_level, level + 1);
        // The label counts from 1 and the index from 0: after winning level 0 the index is 1 and
        // the label reads "Level 2".
        EXPECT_EQ(textAt(*h, "Canvas/level"), "Level " + std::to_string(level + 2));
        EXPECT_EQ(streamer()->follower, 100);
    }
}

TEST_F(PondrelScene, EveryLevelIsLostAlongItsWorstGates) {
    for (int level = 0; level < main->levelCount; ++level) {
        SCOPED_TRACE(level);
        // Read before the run, to show below that a lost level pays nothing.
        const int coins = GlobalData::intByKey("coins", 0);
        play(level);
        runPath(false);
        ASSERT_EQ(main->_mode, LostShown) << "followers " << streamer()->follower;
        EXPECT_LT(streamer()->follower, 0);
        // The level must be lost on the way, at the gate that takes the count below 0, and not
        // only by the check at the path's end.
        EXPECT_LT(steering()->currentSplinePercent, Pondrel::kPathEnd);
        EXPECT_FALSE(steering()->enabledInteraction);
        EXPECT_EQ(animatorState(), AnimatorUpdate::DEFEAT);
        // The failed panel shows after the defeat pose has played for 2 s.
        h->stepSeconds(1.8f);
        EXPECT_EQ(h->find("Canvas/failed"), nullptr);
        // 1.8 s and then 2.2 s in total bracket the panel's delay of 2 s: still hidden at the
        // first check, shown at the second.
        h->stepSeconds(0.4f);
        EXPECT_NE(h->find("Canvas/failed"), nullptr);
        EXPECT_EQ(GlobalData::intByKey("current_level", -1), level);
        EXPECT_EQ(GlobalData::intByKey("coins", 0), coins);
        EXPECT_EQ(countFinished(false), 1);
        EXPECT_EQ(countFinished(true), 0);
        ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/failed/btn_restart"));
        EXPECT_EQ(main->_mode, Playing);
        // Restart builds the same level again: a loss moves neither the saved level nor the loop's
        // own.
        EXPECT_EQ(main->_level, level);
        EXPECT_EQ(h->find("Canvas/failed"), nullptr);
    }
}

}  // namespace
