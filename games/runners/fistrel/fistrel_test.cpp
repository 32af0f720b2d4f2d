/*
 * Checks the duel on two levels: tables for the rules and balloon presets, which need no scene,
 * and a fixture that loads the scene into a Harness and plays it. SetUp registers the types, loads
 * the scene, steps once, finds the race loop and clears the log. A test then usually calls
 * pressPlay and either lets race steer the finger by the player's z until the outcome is decided,
 * or sets up one racer directly and steps. Outcomes are read from the loop's mode, the racers'
 * state and the log lines, which is why the log has to start empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/cameras/FollowCamera.h"
#include "games/runners/fistrel/Balloon.h"
#include "games/runners/fistrel/BalloonTrigger.h"
#include "games/runners/fistrel/FistrelMain.h"
#include "games/runners/fistrel/FistrelRules.h"
#include "games/runners/fistrel/Game.h"
#include "games/runners/fistrel/Runner.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/GlBackend.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Text.h"

using namespace engine;
using namespace fistrel;

namespace {

// ---- rules -------------------------------------------------------------------------------------------

TEST(FistrelRules, ModeTable) {
    struct Case {
        bool dead, held, onRoad, onStage;
        int balloons, mode;
    };
    // The rows fix the precedence: death wins over everything, then the held finger, then the
    // road, then the stage. Holding with no balloons means RUN on the road but FLY off it, and a
    // held racer above the stage is still flying.
    const Case cases[] = {
        {true, true, true, false, 3, rules::DEAD},    {true, false, false, true, 0, rules::DEAD},
        {false, true, true, false, 0, rules::RUN},    // held on the road without balloons: no take-off
        {false, true, true, false, 2, rules::FLY},    {false, true, false, false, 0, rules::FLY},
        {false, true, false, true, 1, rules::FLY},    {false, false, true, false, 4, rules::RUN},
        {false, false, false, true, 0, rules::STAGE}, {false, false, false, false, 2, rules::AIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dead << c.held << c.onRoad << c.onStage << " " << c.balloons);
        EXPECT_EQ(rules::runnerMode(c.dead, c.held, c.onRoad, c.onStage, c.balloons), c.mode);
    }
}

// Stair collider names are scene content: anything that is not a whole number leaves the rate alone.
TEST(FistrelRules, StairNamesParseStrictly) {
    const std::pair<const char*, int> good[] = {{"0", 0}, {"14", 14}, {"-1", -1}, {"+3", 3}, {"2147483647", 2147483647}};
    for (auto [text, n] : good) {
        // 99 is the result of no row, so finding it afterwards shows that a refused name left the
        // output untouched.
        int out = 99;
        EXPECT_TRUE(rules::parseStairNumber(text, out)) << text;
        EXPECT_EQ(out, n) << text;
    }
    // Each row breaks the rule in its own way: "3a" and "0x10" stop before the end, "99999999999"
    // does not fit an int, and "+-1" carries two signs.
    for (const char* bad : {"", "stair", "Cube (3)", "3a", " 3", "3 ", "+", "-", "1.5", "99999999999", "0x10", "+-1"}) {
        int out = 99;
        EXPECT_FALSE(rules::parseStairNumber(bad, out)) << bad;
        EXPECT_EQ(out, 99) << bad;
    }
    // By hand: -1 gives 10 + 2 x 0 = 10 tenths, 14 gives 10 + 2 x 15 = 40. The largest int gives
    // 4294967306 tenths, or 429496730.6, which rounds to the same float as the expected value.
    EXPECT_FLOAT_EQ(rules::bonusRateFor(-1), 1.0f);
    EXPECT_FLOAT_EQ(rules::bonusRateFor(14), 4.0f);
    EXPECT_FLOAT_EQ(rules::bonusRateFor(2147483647), 429496731.0f);  // no overflow at the end of int
}

// Worked in tenths: a float sum would print 2.8000002 for stair 10.
TEST(FistrelRules, StairLabels) {
    const char* want[] = {"1X", "1.2X", "1.4X", "1.6X", "1.8X", "2X", "2.2X", "2.4X",
                          "2.6X", "2.8X", "3X", "3.2X", "3.4X", "3.6X", "3.8X", "4X"};
    // Stair 6 comes to 10 + 2 x 5 = 20 tenths and must read "2X", with no ".0"; stair 10 comes to
    // 28 and reads "2.8X".
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(rules::stairLabel(k), want[k - 1]) << k;
    // The collider of stair k is named k - 2, so the logged rate is the stair's label.
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(rules::shortest(rules::bonusRateFor(k - 2)) + "X", want[k - 1]) << k;
}

TEST(FistrelBalloon, Presets) {
    const std::pair<int, Vector3> presets[] = {
        {1, {0, 1, 8}}, {2, {0, 15, 10}}, {3, {0, -5, 8.5f}}, {4, {0, 1, 0}}, {5, {0, 25, 10}}};
    Balloon b;
    for (auto [state, v] : presets) {
        b.setBalloonState(state);
        EXPECT_EQ(b.getState(), state);
        EXPECT_EQ(b._velocity, v) << state;
    }
    // Runs on the balloon left in preset 5 by the loop above, so the velocity that survives is
    // that of 5. The unknown number itself is still stored.
    for (int other : {7, 0, -1, 6}) {
        b.setBalloonState(other);
        EXPECT_EQ(b.getState(), other);
        EXPECT_EQ(b._velocity, Vector3(0, 25, 10)) << other << " keeps the velocity";
    }
}

// ---- the race scene ------------------------------------------------------------------------------------

class FistrelRace : public ::testing::Test {
protected:
    void SetUp() override {
        fistrel::registerGame();
        h = std::make_unique<engine::testing::Harness>(540, 960);
        ASSERT_TRUE(h->load("fistrel/scene")) << h->loadError();
        // The first step comes before the lookup, so the tests meet a scene that has already run a
        // frame.
        h->step();
        main = h->component<FistrelMain>("Canvas/main");
        ASSERT_NE(main, nullptr);
        // Last, so that lines written while loading cannot satisfy or spoil a test's log checks.
        Log::clear();
    }

    Runner* player() { return main->player(); }
    Runner* rival() { return main->rival(); }
    Transform* world(const char* path) { return main->_world->transform().find(path); }

    // Presses the play button as a player does and waits for the race to start.
    void pressPlay() {
        GameObject* b = h->find("Canvas/main/btn_play");
        // A fatal assertion in a helper leaves only the helper: after a failure here the calling
        // test goes on without a race.
        ASSERT_NE(b, nullptr);
        auto p = h->screenPointOf(*b);
        ASSERT_TRUE(p);
        h->tap(*p);
        // Mode 2 is Racing, mode 0 Idle with the play button shown.
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == 2; }, 10));
    }

    // Holds the finger while the player's z is inside one of the windows, until the race is decided.
    // `each` runs after every frame.
    void race(const std::vector<std::pair<float, float>>& holds, const std::function<void()>& each = {},
              int maxFrames = 60 * 40) {
        bool held = false;
        // The frame limit, 40 s at 60 frames a second, ends a race that nobody decides; callers
        // therefore check the mode afterwards.
        for (int f = 0; f < maxFrames && main->_mode == 2; ++f) {
            float z = player()->transform().position().z;
            bool want = false;
            // The window ends are exclusive, and the racer's z is read before the step, so the
            // finger changes in the frame after a border is crossed.
            for (auto [a, b] : holds) want = want || (z > a && z < b);
            // Pressed and released only on a change, so one window is one continuous touch.
            if (want && !held) h->press({270, 600});
            if (!want && held) h->release();
            held = want;
            h->step();
            if (each) each();
        }
        // Lifts a finger still down when the race ends inside a window, so that it does not carry
        // over into the next race.
        if (held) h->release();
        h->step();
    }

    // A player who flies over every hurdle and gap and on to the stairs.
    static inline const std::vector<std::pair<float, float>> kWinningHolds = {{22, 50}, {82, 110}, {134, 200}};

    // Puts the player on the second stretch of road, clear of pickups for the next 25 units.
    void movePlayerToOpenRoad() {
        Runner* p = player();
        Vector3 at = p->transform().position();
        // Moves the body, not the transform, and keeps x because the lane lock would put it back
        // anyway.
        p->_rigidbody->setPosition({at.x, at.y, 47});
        h->step();
    }

    // A balloon tied to the player, over its head.
    Balloon* tieBalloon() {
        Runner* p = player();
        // Bypasses the pickups. The null material keeps the template's own, and the count label is
        // not refreshed, so a test that reads it calls updateUI first.
        return p->createBalloon(p->transform().position() + Vector3(0, 2, 0), nullptr, 1);
    }

    std::unique_ptr<engine::testing::Harness> h;
    // Borrowed from the scene that the harness owns, so it is valid only as long as h.
    FistrelMain* main = nullptr;
};

TEST_F(FistrelRace, CreationShowsTheStartWithRunnersStanding) {
    EXPECT_EQ(main->_mode, 0);
    EXPECT_NE(h->find("Canvas/main/btn_play"), nullptr);
    ASSERT_EQ(main->_runners.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        Runner* r = main->_runners[static_cast<std::size_t>(i)].get();
        Vector3 start = world(i == 0 ? "pos_0" : "pos_1")->position();
        EXPECT_LT(glm::length(r->transform().position() - start), 0.01f);
        // A disabled racer leaves fixedUpdate early, which is what keeps it standing during the
        // second that follows.
        EXPECT_FALSE(r->_enableRun);
    }
    h->stepSeconds(1);
    EXPECT_LT(glm::length(player()->transform().position() - world("pos_0")->position()), 0.05f) << "standing";
    // Before a race the camera looks at the rival's start point from 15 away; racing brings it to
    // the player at 7.
    EXPECT_EQ(main->followCamera->cameraTarget.get(), world("pos_1"));
    EXPECT_FLOAT_EQ(main->followCamera->distanceAway, 15);
    EXPECT_EQ(world("road/stairs/1/ui/title")->gameObject().getComponent<Text>()->text, "1X");
    EXPECT_EQ(world("road/stairs/10/ui/title")->gameObject().getComponent<Text>()->text, "2.8X");
    EXPECT_EQ(world("road/stairs/16/ui/title")->gameObject().getComponent<Text>()->text, "4X");
    auto title = [](Runner* r) { return r->transform().find("ui/title")->gameObject().getComponent<Text>()->text; };
    EXPECT_EQ(title(player()), "");
    EXPECT_EQ(title(rival()), FistrelMain::RIVAL_NAME);
}

TEST_F(FistrelRace, PlayStartsARace) {
    pressPlay();
    EXPECT_EQ(h->find("Canvas/main/btn_play"), nullptr) << "hidden while racing";
    EXPECT_FALSE(player()->autoRun);
    EXPECT_TRUE(rival()->autoRun);
    EXPECT_TRUE(player()->_enableRun && rival()->_enableRun);
    EXPECT_EQ(main->followCamera->cameraTarget.get(), &player()->transform());
    EXPECT_FLOAT_EQ(main->followCamera->distanceAway, 7);
    EXPECT_FLOAT_EQ(main->followCamera->cameraSmooth, 10);
    h->stepSeconds(1);
    EXPECT_GT(player()->transform().position().z, 6);
}

TEST_F(FistrelRace, WonByRestingFirstOnTheStairs) {
    pressPlay();
    // The rope never lets a balloon drift further than its length from where it is tied.
    float worst = 0;
    int tied = 0;
    race(kWinningHolds, [&] {
        for (Runner* r : {player(), rival()})
            for (auto& b : r->_balloons) {
                // Skips references that have gone empty and balloons without a joint, as neither
                // has a rope to measure.
                if (!b || !b->joint) continue;
                ConfigurableJoint& j = *b->joint;
                // The two anchors are given in different local spaces, the balloon's and the
                // racer's, so both are brought into the world before measuring.
                Vector3 own = b->transform().transformPoint(j.anchor);
                Vector3 held = r->transform().transformPoint(j.connectedAnchor);
                worst = std::max(worst, glm::length(own - held));
                ++tied;
            }
    });
    // Shows that the callback really measured something: with no tied balloon, worst would stay 0
    // and the rope check would pass on nothing.
    EXPECT_GT(tied, 100);
    EXPECT_LE(worst, Runner::ROPE_LENGTH + 0.05f);
    ASSERT_EQ(main->_mode, 0);
    Runner* p = player();
    EXPECT_EQ(p->state, 1);
    EXPECT_EQ(rival()->state, 0) << "the rival is still on its way";
    EXPECT_TRUE(Log::contains("success:" + rules::shortest(p->bonusRate)));
    EXPECT_GT(p->bonusRate, 1.5f) << "a flight lands high on the stairs";
    EXPECT_NE(h->find("Canvas/main/btn_play"), nullptr);
    EXPECT_FLOAT_EQ(main->followCamera->distanceAway, 15);
    // The logged rate is the label of the stair it rests on.
    float z = p->transform().position().z;
    // Stairs are taken as 3 deep and centred on their z, so adding 1.5 counts from the near edge
    // of stair 1. Resting 7 beyond its centre gives floor(8.5 / 3) + 1 = 3, the stair that spans
    // 4.5 to 7.5.
    int k = static_cast<int>(std::floor((z - world("road/stairs/1")->position().z + 1.5f) / 3.0f)) + 1;
    std::string path = "road/stairs/" + std::to_string(k) + "/ui/title";
    EXPECT_EQ(world(path.c_str())->gameObject().getComponent<Text>()->text, rules::shortest(p->bonusRate) + "X");
    // The win effect follows a second later.
    EXPECT_EQ(h->find("Canvas/seal_text"), nullptr);
    // Just past the one-second delay; the check before it shows that the text was not there at
    // once.
    h->stepSeconds(1.1f);
    GameObject* seal = h->find("Canvas/seal_text");
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->getComponent<Text>()->text, "AMAZING!!!");
    EXPECT_TRUE(world("confetti")->gameObject().activeSelf());
}

TEST_F(FistrelRace, LostWhenTheRivalRestsFirst) {
    pressPlay();
    // With no windows the player never leaves the road by choice. Balloons are let go only in the
    // air, so those it has collected stay tied, and a racer holding one cannot die at the hurdle.
    race({});
    ASSERT_EQ(main->_mode, 0);
    EXPECT_EQ(rival()->state, 1);
    EXPECT_EQ(player()->state, 0) << "still held up at the first hurdle by its balloons";
    EXPECT_TRUE(Log::contains("failed2"));
    EXPECT_FALSE(Log::contains("success:"));
    EXPECT_NE(h->find("Canvas/main/btn_play"), nullptr);
    // Waits as long as the winning test does, so a win effect wrongly scheduled for a lost race
    // would have appeared by now.
    h->stepSeconds(1.1f);
    EXPECT_EQ(h->find("Canvas/seal_text"), nullptr);
}

TEST_F(FistrelRace, LostByFallingIntoAGap) {
    pressPlay();
    race({{22, 30}});  // lets go over the hurdle, too soon to glide over the gap
    ASSERT_EQ(main->_mode, 0);
    EXPECT_EQ(player()->state, 2);
    EXPECT_LT(player()->transform().position().y, -2) << "in the water";
    EXPECT_TRUE(Log::contains("failed1"));
    EXPECT_FALSE(player()->_isTouchDown);
}

TEST_F(FistrelRace, CrownFollowsTheLeader) {
    pressPlay();
    int checks = 0;
    race(kWinningHolds, [&] {
        // The callback also runs after the step that decided the race, when the crowns need no
        // longer follow the positions.
        if (main->_mode != 2) return;
        Runner* p = player();
        Runner* q = rival();
        bool playerLeads = p->transform().position().z >= q->transform().position().z;
        // The crown was given in this frame's physics step; positions can only have moved since by the
        // step itself, so compare with a small margin.
        if (std::fabs(p->transform().position().z - q->transform().position().z) < 0.3f) return;
        EXPECT_EQ(p->crown->activeSelf(), playerLeads);
        EXPECT_EQ(q->crown->activeSelf(), !playerLeads);
        ++checks;
    });
    // Guards against the early returns skipping nearly every frame and leaving the crown untested.
    EXPECT_GT(checks, 500);
    // On an exact tie the player keeps it.
    Vector3 a = player()->transform().position();
    Vector3 b = rival()->transform().position();
    // Set directly and followed by a direct call, with no step between, so the two z values are
    // still exactly equal when compared.
    player()->transform().setPosition({a.x, a.y, 50});
    rival()->transform().setPosition({b.x, b.y, 50});
    EXPECT_EQ(main->updateRunnerCrowns(), 0);
    EXPECT_TRUE(player()->crown->activeSelf());
    EXPECT_FALSE(rival()->crown->activeSelf());
}

// Outcome of a step by the racers' results: the player is looked at first; a dead rival races on.
TEST_F(FistrelRace, DecisionTable) {
    struct Case {
        int player, rival;
        int mode;
        const char* line;
    };
    // Read as player, rival, expected mode, expected line. With 1 and 1 the player wins, with 2
    // and 1 the player has lost by dying, and with 0 and 2 the race goes on without a line.
    const Case cases[] = {
        {0, 0, 2, nullptr},     {1, 0, 0, "success:"}, {1, 1, 0, "success:"}, {1, 2, 0, "success:"},
        {2, 0, 0, "failed1"},   {2, 1, 0, "failed1"},  {0, 1, 0, "failed2"},  {0, 2, 2, nullptr},
        {2, 2, 0, "failed1"},
    };
    pressPlay();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.player << " / " << c.rival);
        Log::clear();
        // The row before may have left the loop idle, so each row puts it back into the race.
        main->_mode = 2;
        player()->state = c.player;
        rival()->state = c.rival;
        // Puts the finger down so that its release by a decided race can be seen.
        player()->fly();
        // Calls the hook without stepping, so no physics step can change the states just set.
        main->onState(2);
        EXPECT_EQ(main->_mode, c.mode);
        EXPECT_EQ(player()->_isTouchDown, c.mode == 2) << "a decided race drops the held finger";
        if (c.line) {
            EXPECT_TRUE(Log::contains(c.line));
        } else {
            // An undecided step must write nothing at all, not merely none of the known lines.
            EXPECT_TRUE(Log::lines().empty());
        }
    }
}

TEST_F(FistrelRace, NewRaceRebuildsRunnersPickupsAndSnapsTheCamera) {
    pressPlay();
    // The first race glides the camera from the rival's start point.
    FollowCamera* cam = main->followCamera.get();
    // More than 1 between the camera's present and wanted positions means it is still gliding;
    // after the second start the same distance has to be below 1.
    EXPECT_GT(glm::length(cam->cameraTmpPos() - cam->getCameraPositionByTarget()), 1.0f);
    race(kWinningHolds);
    ASSERT_EQ(main->_mode, 0);
    // The reference turns empty when its object is destroyed, so it can be asked after the new
    // race has replaced the runners; a plain pointer could not.
    Ref<Runner> oldPlayer(player());
    std::vector<Ref<Balloon>> released;
    for (Runner* r : {player(), rival()})
        for (auto& b : r->_balloons) released.push_back(b);
    int hidden = 0;
    for (Transform* c : world("road/balloons")->children()) hidden += c->gameObject().activeSelf() ? 0 : 1;
    // Makes sure the first race really used up pickups, otherwise finding them all shown again
    // would prove nothing.
    EXPECT_GT(hidden, 5);

    // Half a second falls inside the one-second delay, so the old effect is still pending when the
    // new race is set up.
    h->stepSeconds(0.5f);  // before the delayed win effect of the race just won
    pressPlay();
    EXPECT_FALSE(oldPlayer) << "the old runners are gone";
    for (auto& b : released)
        if (b) {
            // A balloon left from the old race may still exist, but it must no longer be tied to
            // anything.
            EXPECT_FALSE(b->joint);
        }
    // Not exact, since the racers may already have moved by the time pressPlay sees the race
    // running.
    EXPECT_LT(std::fabs(player()->transform().position().z - world("pos_0")->position().z), 1.0f);
    EXPECT_LT(std::fabs(rival()->transform().position().z - world("pos_1")->position().z), 1.0f);
    for (Transform* c : world("road/balloons")->children()) EXPECT_TRUE(c->gameObject().activeSelf());
    EXPECT_FALSE(world("confetti")->gameObject().activeSelf());
    EXPECT_LT(glm::length(cam->cameraTmpPos() - cam->getCameraPositionByTarget()), 1.0f) << "snapped";
    // The last race's win effect does not show in this one.
    h->stepSeconds(1);
    // The old delay has run out by now, 1.5 s and more after the win, so an effect that was still
    // alive would show.
    EXPECT_EQ(h->find("Canvas/seal_text"), nullptr);
    EXPECT_FALSE(world("confetti")->gameObject().activeSelf());
}

// ---- racer and balloon ---------------------------------------------------------------------------------

// Take-off, flight and glide: the velocities given once, the balloons' presets and the release cadence.
TEST_F(FistrelRace, TakeOffFlyAndGlide) {
    pressPlay();
    Runner* p = player();
    movePlayerToOpenRoad();
    for (int i = 0; i < 3; ++i) tieBalloon();
    // createBalloon leaves the label alone, so it is refreshed by hand here; during the flight the
    // racer does it.
    p->updateUI();
    EXPECT_EQ(p->_text->text, "3");
    h->stepSeconds(0.2f);
    ASSERT_EQ(p->_mode, rules::RUN);
    for (auto& b : p->_balloons) EXPECT_EQ(b->getState(), 1);

    p->fly();
    // Stops at the first frame in FLY, since the kick is given once and gravity and the balloons
    // change the velocity from then on.
    h->stepUntil([&] { return p->_mode == rules::FLY; }, 5);
    Vector3 v = p->_rigidbody->velocity();
    EXPECT_NEAR(v.y, 8, 0.5f);
    EXPECT_NEAR(v.z, 8, 0.5f);
    EXPECT_NEAR(v.x, 0, 0.05f);
    for (auto& b : p->_balloons) EXPECT_EQ(b->_velocity, Vector3(0, 15, 10));
    // One balloon goes every 0.4 s of flight.
    std::vector<std::pair<float, int>> counts = {{0.3f, 3}, {0.5f, 2}, {0.9f, 1}, {1.3f, 0}};
    // Allows for the short bit of flight that has already passed when FLY is first seen.
    float t = 0.02f;
    for (auto [at, n] : counts) {
        h->stepSeconds(at - t);
        t = at;
        EXPECT_EQ(p->balloonCount(), n) << at;
        EXPECT_EQ(p->_text->text, std::to_string(n)) << at;
    }
    // Without balloons a held racer in the air is still in FLY, as only the road turns that case
    // into RUN.
    EXPECT_EQ(p->_mode, rules::FLY) << "still held, falling";
}

TEST_F(FistrelRace, LettingGoInTheAirGlides) {
    pressPlay();
    Runner* p = player();
    movePlayerToOpenRoad();
    for (int i = 0; i < 3; ++i) tieBalloon();
    h->stepSeconds(0.2f);
    p->fly();
    h->stepSeconds(0.7f);  // one balloon gone at 0.4 s; the release timer stands at 0.3 s
    ASSERT_EQ(p->_mode, rules::FLY);
    ASSERT_EQ(p->balloonCount(), 2);
    p->stopFly();
    h->stepUntil([&] { return p->_mode == rules::AIR; }, 5);
    float start = Time::time();
    Vector3 v = p->_rigidbody->velocity();
    EXPECT_NEAR(v.y, -1, 0.5f);
    EXPECT_NEAR(v.z, 8, 0.5f);
    for (auto& b : p->_balloons) EXPECT_EQ(b->_velocity, Vector3(0, -5, 8.5f));
    // The timer runs on from the flight: a balloon goes when it reaches 0.5 s, then every 0.5 s of gliding.
    std::vector<float> releases;
    int count = p->balloonCount();
    // The time limit ends the loop if the racer never lands; the number of releases is checked
    // afterwards.
    while (p->_mode == rules::AIR && Time::time() - start < 2) {
        h->step();
        if (p->balloonCount() < count) releases.push_back(Time::time() - start);
        count = p->balloonCount();
    }
    ASSERT_EQ(releases.size(), 2u);
    // The threshold of the glide is 0.5 s and 0.3 s were left from the flight, so the first
    // release comes 0.2 s in. The second needs the full 0.5 s.
    EXPECT_NEAR(releases[0], 0.2f, 0.04f);
    EXPECT_NEAR(releases[1] - releases[0], 0.5f, 0.04f);
}

TEST_F(FistrelRace, HeldOnTheRoadWithoutBalloonsKeepsRunning) {
    pressPlay();
    Runner* p = player();
    p->fly();
    h->stepSeconds(0.5f);
    EXPECT_EQ(p->_mode, rules::RUN);
    // The height is compared too, because a lift-off could be missed by looking at the mode alone.
    EXPECT_NEAR(p->transform().position().y, world("pos_0")->position().y, 0.05f);
}

TEST_F(FistrelRace, RivalTakesOffAtAnObstacleAndHoldsOnAWhile) {
    pressPlay();
    Runner* q = rival();
    float takeOff = -1, letGo = -1;
    float seenLast = -1;
    for (int f = 0; f < 60 * 8 && letGo < 0; ++f) {
        // Taken before the step, so that comparing it with the value after the step finds the
        // frame in which the finger changes.
        bool wasHeld = q->_isTouchDown;
        h->step();
        // Overwritten while the obstacle is in sight, so it ends as the last sighting, the moment
        // from which the rival's hold is counted.
        if (q->hasObstacleOnFront(Runner::RIVAL_PROBE)) seenLast = Time::time();
        if (!wasHeld && q->_isTouchDown) takeOff = q->transform().position().z;
        if (wasHeld && !q->_isTouchDown) letGo = Time::time() - seenLast;
    }
    // The ray meets the near side of the hurdle, taken as 0.3 before its centre, so the rival
    // should lift off 6 before that point.
    float hurdle = world("road/hurdle_0")->position().z - 0.3f;
    EXPECT_NEAR(takeOff, hurdle - Runner::RIVAL_PROBE, 0.5f);
    EXPECT_NEAR(letGo, Runner::RIVAL_HOLD, 0.1f);
    EXPECT_EQ(h->find("Canvas/seal_text"), nullptr) << "the rival never gets a perfect leap";
}

// A racer holding a balloon passes an obstacle unharmed; one holding none dies, a dead rival does not end
// the race, and a dead racer at rest on a stair never finishes.
TEST_F(FistrelRace, ObstaclesKillOnlyRacersWithoutBalloons) {
    pressPlay();
    Runner* q = rival();
    h->stepUntil([&] { return q->transform().position().z > 20; }, 600);
    // Done shortly before the hurdle, so that the rival arrives there with nothing to hold it up.
    q->releaseAllBalloons();
    h->stepUntil([&] { return q->state != 0; }, 120);
    EXPECT_EQ(q->state, 2);
    // The state changes at the end of a step, but the mode is chosen at the start, so DEAD is seen
    // only in a later step.
    h->step(2);
    EXPECT_EQ(q->_mode, rules::DEAD);
    EXPECT_EQ(main->_mode, 2) << "a dead rival races on";
    EXPECT_TRUE(q->_rigidbody->isKinematic);
    int sensor = q->_sensorCollisionCount, obstacle = q->_obstacleCollisionCount, all = q->_collisionCount;
    GameObject* stair = &world("road/stairs/3")->find("1")->gameObject();
    // Built by hand with only the object set, which is the one part of a collision that the
    // racer's callbacks read.
    Collision c;
    c.gameObject = stair;
    q->onCollisionEnter(c);
    EXPECT_EQ(q->_collisionCount, all + 1);
    EXPECT_EQ(q->_sensorCollisionCount, sensor) << "later contacts count for nothing else";
    EXPECT_EQ(q->_obstacleCollisionCount, obstacle);
    // Dead and touching a stair, at rest, without balloons: still dead.
    q->_sensorCollisionCount = 1;
    h->step(5);
    EXPECT_EQ(q->state, 2);

    Runner* p = player();
    h->stepUntil([&] { return p->_obstacleCollisionCount > 0; }, 600);
    // The precondition of the case: this racer touches the obstacle while holding balloons, unlike
    // the rival above.
    ASSERT_GT(p->balloonCount(), 0);
    h->stepSeconds(1);
    EXPECT_EQ(p->state, 0) << "held up by the hurdle, unharmed";
    EXPECT_EQ(main->_mode, 2);
}

TEST_F(FistrelRace, StairNameSetsTheBonusOnlyWhenItIsANumber) {
    pressPlay();
    Runner* p = player();
    GameObject* stair = &world("road/stairs/5")->find("3")->gameObject();
    Collision c;
    c.gameObject = stair;
    p->onCollisionEnter(c);
    // The collider of stair 5 is named 3: 10 + 2 x 4 = 18 tenths, or 1.8.
    EXPECT_FLOAT_EQ(p->bonusRate, 1.8f);
    EXPECT_EQ(p->_sensorCollisionCount, 1);
    p->onCollisionExit(c);
    std::string name = stair->name();
    // None of these may change the rate. Reading "7e" as 7 would give 2.6, and falling back to 0
    // would give 1.2.
    for (const char* bad : {"stair", "", "7e", "99999999999"}) {
        stair->setName(bad);
        p->onCollisionEnter(c);
        EXPECT_FLOAT_EQ(p->bonusRate, 1.8f) << bad;
        // Each enter is paired with an exit, so the count is back at zero for the checks below.
        p->onCollisionExit(c);
    }
    stair->setName(name);
    EXPECT_EQ(p->_sensorCollisionCount, 0);
    // One exit too many, as happens when a contact began after death and was not counted.
    p->onCollisionExit(c);
    EXPECT_EQ(p->_sensorCollisionCount, 0) << "never below zero";
}

TEST_F(FistrelRace, LaneIsLocked) {
    pressPlay();
    Runner* p = player();
    float x = world("pos_0")->position().x;
    for (int i = 0; i < 30; ++i) {
        // Pushes sideways anew before each frame: a lock that corrected the lane only once would
        // soon let the racer drift.
        p->_rigidbody->setVelocity(p->_rigidbody->velocity() + Vector3(6, 0, 0));
        h->step();
        EXPECT_NEAR(p->transform().position().x, x, 1e-3f);
    }
}

TEST_F(FistrelRace, PickupGivesOneBalloonOnce) {
    pressPlay();
    Runner* p = player();
    Transform* first = world("road/balloons")->children().front();
    auto* pickup = first->gameObject().getComponent<BalloonTrigger>();
    ASSERT_NE(pickup, nullptr);
    EXPECT_NEAR(first->position().y, 2, 0.01f) << "two above the road";
    // The racer gets there by itself, and the pickup hiding itself is the sign that it was taken.
    h->stepUntil([&] { return !first->gameObject().activeSelf(); }, 300);
    EXPECT_EQ(p->balloonCount(), 1);
    EXPECT_EQ(p->_text->text, "1");
    Balloon* b = p->_balloons.front().get();
    EXPECT_EQ(b->_state, 1);
    ASSERT_TRUE(pickup->_mat);
    // Compares the material objects themselves, so an equal-looking copy would not do.
    EXPECT_EQ(b->transform().find("balloon")->gameObject().getComponent<Renderer>()->sharedMaterial(), pickup->_mat);
    // A second racer in the same step takes nothing.
    int rivals = rival()->balloonCount();
    // Calls the trigger directly to stand for a second racer arriving before the hidden pickup
    // stops reporting contacts.
    pickup->onTriggerEnter(*rival()->getComponent<Collider>());
    EXPECT_EQ(rival()->balloonCount(), rivals);
    h->stepSeconds(1);
    EXPECT_FALSE(first->gameObject().activeSelf());
}

// The rope is drawn from the balloon to its holder, and stops when the holder is gone.
TEST_F(FistrelRace, RopeStopsWhenTheHolderIsGone) {
    pressPlay();
    Balloon* b = tieBalloon();
    // Kept beside the plain pointer to tell whether the balloon still exists once its holder is
    // destroyed and after it explodes.
    Ref<Balloon> balloon(b);
    h->step(3);
    ASSERT_TRUE(b->_ropeEnabled);
    Transform& line = b->_line->transform();
    Vector3 hand = player()->transform().position();
    EXPECT_LT(glm::length(line.position() - b->_linePoint->transform().position()), 1e-3f);
    // The line is stretched along its own z, so its z scale equals the distance to the holder, and
    // its forward axis has to point there.
    EXPECT_NEAR(line.localScale().z, glm::length(hand - line.position()), 0.05f);
    EXPECT_GT(glm::dot(line.forward(), glm::normalize(hand - line.position())), 0.99f);

    engine::destroy(&player()->gameObject());
    h->step(3);
    // Losing the holder must not destroy the balloon, and the checks on b below rely on that.
    ASSERT_TRUE(balloon);
    EXPECT_FALSE(b->_ropeEnabled);
    EXPECT_FALSE(b->_line->activeSelf());
    b->explode(false);
    h->step();
    EXPECT_FALSE(balloon);
}

TEST_F(FistrelRace, ExplodeLeavesItsConfettiAndRope) {
    pressPlay();
    Balloon* b = tieBalloon();
    h->step(2);
    Ref<GameObject> line(b->_line.get());
    b->explode();
    h->step();
    EXPECT_FALSE(line) << "the rope goes with the balloon";
    // Found by its bare name at the top of the scene: it has left the balloon, which is why it can
    // outlive it.
    GameObject* confetti = h->find("confetti");
    ASSERT_NE(confetti, nullptr);
    EXPECT_EQ(confetti->transform().parent(), nullptr);
    h->stepSeconds(2.1f);
    EXPECT_EQ(h->find("confetti"), nullptr);
}

TEST_F(FistrelRace, RunCompleteEffectRunsOnce) {
    pressPlay();
    Runner* p = player();
    Ref<GameObject> confetti(&p->transform().find("confetti")->gameObject());
    for (int i = 0; i < 10; ++i) {
        // Asked again in ten successive frames, as a caller in the race loop might; the effect
        // must be scheduled once.
        p->runCompleteEffect();
        h->step();
    }
    EXPECT_TRUE(confetti && confetti->activeSelf());
    // The ten frames above have already used part of the 5 s, so this wait goes past the removal.
    h->stepSeconds(5);
    EXPECT_FALSE(confetti);
    p->runCompleteEffect();  // gone: nothing
    h->step();
}

// A race drawn headless: the road, the racers with their balloons and the stairs ahead.
TEST_F(FistrelRace, ScreenshotOfARace) {
    std::string error;
    auto context = OffscreenContext::create(&error);
    std::unique_ptr<GlBackend> gl;
    if (context) gl = GlBackend::create(GlBackend::Target::Offscreen, &error);
    if (!gl) GTEST_SKIP() << "no offscreen drawing here: " << error;
    // Takes the backend away again on each way out of the test, including a failed assertion, so
    // later tests do not draw.
    struct BackendGuard {
        ~BackendGuard() { Graphics::setBackend(nullptr); }
    } guard;
    Graphics::setBackend(std::move(gl));
    pressPlay();
    // Pressed from 22, as in the winning windows, and photographed after 27, to catch the racer
    // after the finger went down.
    h->stepUntil([&] { return player()->transform().position().z > 22; }, 600);
    h->press({270, 600});
    h->stepUntil([&] { return player()->transform().position().z > 27; }, 600);
    h->scene().system<RenderSystem>();
    // Drawing is switched on just for the step that is captured; the frames before it run without.
    h->engine().setRenderEnabled(true);
    h->step();
    std::shared_ptr<Texture> shot = Graphics::backend().capture();
    ASSERT_NE(shot, nullptr);
    const char* out = std::getenv("FISTREL_SCREENSHOT");
    ASSERT_TRUE(shot->savePng(out ? std::string(out) : (h->dataDir() / "fistrel.png").string()));
    int sky = 0, road = 0;
    // Every fourth pixel in both directions is enough, one in sixteen.
    for (int y = 0; y < shot->height(); y += 4)
        for (int x = 0; x < shot->width(); x += 4) {
            Color c = shot->getPixel(x, y);
            // Sky is a bright pixel strongest in blue; road is a middling grey with a clear blue
            // tint.
            if (c.b > 0.85f && c.g > 0.75f && c.r > 0.5f) ++sky;
            if (c.r > 0.45f && c.r < 0.8f && c.g > c.r - 0.05f && c.g < c.r + 0.12f && c.b > c.g + 0.1f) ++road;
        }
    // At 540 by 960 this is 135 x 240 = 32400 samples, so sky and road each need more than 1620, a
    // twentieth of the picture.
    int samples = (shot->width() / 4) * (shot->height() / 4);
    EXPECT_GT(sky, samples / 20);
    EXPECT_GT(road, samples / 20);
}

}  // namespace
