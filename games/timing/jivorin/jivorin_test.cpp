#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "framework/loop/GlobalData.h"
#include "games/timing/jivorin/DanceSong.h"
#include "games/timing/jivorin/Game.h"
#include "games/timing/jivorin/JivorinMain.h"
#include "platform/animation/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/testing/GameTest.h"

using namespace engine;
using namespace jivorin;
using engine::testing::Harness;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(JivorinRules, HitWindowAroundThePose) {
    struct Case {
        float target, now;
        bool hit;
    };
    const Case cases[] = {
        {1.07f, 1.07f, true},  {1.07f, 0.98f, true},  {1.07f, 1.16f, true},  // move 2's pose, 0.1 s either side
        {1.07f, 0.96f, false}, {1.07f, 1.18f, false},                        // just outside
        {-1, 0, false},        {-1, -1, false},                              // no pose set yet
        {1.5f, kNaN, false},   {kNaN, 1.5f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isHit(c.target, c.now), c.hit) << c.target << " at " << c.now;
}

TEST(JivorinRules, TheMusicLoopSetsTheDancersRate) {
    struct Case {
        float loop, speed;
    };
    const Case cases[] = {{2, 1}, {1.6f, 1.25f}, {4, 0.5f}, {0, 1}, {-1, 1}, {kNaN, 1},
                          {std::numeric_limits<float>::infinity(), 1}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(danceSpeed(c.loop), c.speed) << c.loop;
}

TEST(JivorinRules, ASongNeedsSevenPosesInsideTheirMoves) {
    struct Case {
        std::vector<float> times, turns;
        bool ok;
    };
    const std::vector<float> seven(7, 1.0f);
    const Case cases[] = {
        {seven, seven, true},
        {{1, 1, 1}, seven, false},
        {seven, {}, false},
        {{1, 1, 1, 1, 1, 1, 2.0f}, seven, false},   // at the clip's end: never reached
        {{1, 1, 1, 1, 1, -0.1f, 1}, seven, false},
        {{1, 1, 1, kNaN, 1, 1, 1}, seven, false},
        {seven, {0, 0, 0, kNaN, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        DanceSong song;
        song.timePoints = c.times;
        song.rotations = c.turns;
        EXPECT_EQ(song.problem().empty(), c.ok) << song.problem();
    }
}

class JivorinScene : public ::testing::Test {
protected:
    static constexpr Vector2 kStage{270, 520};

    void SetUp() override {
        registerGame();
        ASSERT_TRUE(h.load("jivorin/scene")) << h.loadError();
        main = h.component<JivorinMain>("Canvas");
        ASSERT_NE(main, nullptr);
        h.step();
        ASSERT_NE(main->dancer(), nullptr);
        ASSERT_NE(main->ghost(), nullptr);
        dancer = main->dancer()->animator.get();
        ghost = main->ghost()->animator.get();
        ASSERT_NE(dancer, nullptr);
        ASSERT_NE(ghost, nullptr);
    }

    // A press and release off the UI, judged in the frame stepped here.
    void tapNow() {
        h.press(kStage);
        h.step();
        h.release();
    }
    // The first press: the first move starts and its pose is set.
    void start() {
        tapNow();
        h.step(2);
        ASSERT_EQ(main->_mode, JivorinMain::WaitTap);
        ASSERT_GE(main->_randomTimePoint, 0.0f);
    }
    // A tap with the dancer held at `seconds` into its current move (its clock stopped for the tap).
    void tapWithDancerAt(float seconds) {
        const std::string move = dancer->getCurrentAnimatorStateInfo(0).name;
        const float speed = dancer->speed;
        const float loops = std::floor(dancer->getCurrentAnimatorStateInfo(0).normalizedTime);
        dancer->speed = 0;
        dancer->play(move, 0, loops + seconds / JivorinMain::kMoveLength);
        tapNow();
        dancer->speed = speed;
    }
    // Waits for the next pose after a hit.
    void waitForPose() {
        ASSERT_TRUE(h.stepUntil([&] { return main->_mode == JivorinMain::WaitTap && main->_randomTimePoint >= 0; }, 300));
    }
    // Hits the current pose, as a player whose tap lands in the frame nearest to it.
    void hitPose() {
        const int move = main->_currState;
        const float target = main->_randomTimePoint;
        const float step = dancer->speed / 60.0f;
        ASSERT_TRUE(h.stepUntil([&] { return std::fabs(main->dancerTime() + step - target) <= step / 2 + 1e-4f; }, 300));
        // The music, restarted with the move, is on the same beat as the dancer (a bar per move).
        auto* source = h.component<AudioSource>("Canvas");
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->isPlaying());
        EXPECT_NEAR(source->time() * dancer->speed, main->dancerTime(), 2.5f * step) << "move " << move;
        tapNow();
        ASSERT_EQ(main->_currState, move + 1) << "missed move " << move << " at " << main->dancerTime();
    }
    // Taps a third of a second away from the current pose.
    void missPose() {
        const float target = main->_randomTimePoint;
        const float off = target >= 1.0f ? target - 0.35f : target + 0.35f;
        const float step = dancer->speed / 60.0f;
        ASSERT_TRUE(h.stepUntil([&] { return std::fabs(main->dancerTime() - off) <= 0.6f * step; }, 300));
        tapNow();
    }
    Transform* effect() const { return main->world->find("mesh_effect"); }
    std::string dancerState() const { return dancer->getCurrentAnimatorStateInfo(0).name; }
    float yaw(AnimatorUpdate* a) const { return a->transform().localEulerAngles().y; }

    Harness h;
    JivorinMain* main = nullptr;
    Animator* dancer = nullptr;
    Animator* ghost = nullptr;
};

TEST_F(JivorinScene, WaitsForAPressOffTheUiThenShowsTheFirstPose) {
    EXPECT_EQ(GlobalData::intByKey("current_level"), 0);
    EXPECT_EQ(main->_mode, 2);
    EXPECT_EQ(engine::testing::countEvents("level_started"), 1);
    EXPECT_FALSE(main->ghost()->gameObject().activeSelf());
    EXPECT_EQ(dancerState(), "idle");
    EXPECT_EQ(main->music(), "audio/dance_song_0");
    EXPECT_FLOAT_EQ(dancer->speed, 1.0f);  // a 2 s bar: one move per bar at 120 beats a minute

    ASSERT_TRUE(engine::testing::tapPath(h, "Canvas/settings/btn_set"));
    EXPECT_EQ(main->_mode, 2) << "a press on the UI does not start the dance";
    ASSERT_TRUE(engine::testing::tapPath(h, "Canvas/settings/btn_set"));

    Audio::clearRecorded();
    h.press(kStage);
    h.step();
    EXPECT_EQ(main->_mode, JivorinMain::ShowPose);
    h.release();
    h.step();
    // The pose shows: the ghost is on, the music loops, and the pose time follows a frame later.
    EXPECT_EQ(main->_mode, JivorinMain::WaitTap);
    EXPECT_TRUE(main->ghost()->gameObject().activeSelf());
    EXPECT_EQ(main->_randomTimePoint, -1.0f);
    ASSERT_FALSE(Audio::recorded().empty());
    EXPECT_EQ(Audio::recorded().back().clip, "audio/dance_song_0");
    EXPECT_TRUE(Audio::recorded().back().loop);
    EXPECT_EQ(dancerState(), "1");
    h.step();
    EXPECT_EQ(main->_randomTimePoint, 1.5f);
    AnimatorStateInfo g = ghost->getCurrentAnimatorStateInfo(0);
    EXPECT_EQ(g.name, "1");
    EXPECT_FLOAT_EQ(g.normalizedTime, 0.75f);
    EXPECT_FALSE(ghost->enabled()) << "the ghost stays frozen";
    h.step(30);
    EXPECT_FLOAT_EQ(ghost->getCurrentAnimatorStateInfo(0).normalizedTime, 0.75f);
}

TEST_F(JivorinScene, ATapWhileThePoseIsBeingSetNeverHits) {
    tapNow();          // the first move starts
    h.step();          // its pose is asked for
    ASSERT_EQ(main->_randomTimePoint, -1.0f);
    Log::clear();
    tapWithDancerAt(1.5f);  // on the pose's time, but in the frame it is being set
    EXPECT_EQ(main->_currState, 1);
    EXPECT_TRUE(Log::contains("currTimePoint:1.5; _randomTimePoint:-1")) << Log::lines().back();
    EXPECT_EQ(main->_randomTimePoint, 1.5f);
}

TEST_F(JivorinScene, MoveTwoJudgesItsPoseWithinATenthOfASecond) {
    start();
    hitPose();
    waitForPose();
    ASSERT_EQ(main->_currState, 2);
    ASSERT_EQ(main->_randomTimePoint, 1.07f);
    ASSERT_EQ(dancerState(), "2");
    Log::clear();
    for (float miss : {0.96f, 1.18f, 0.5f, 1.9f}) {
        tapWithDancerAt(miss);
        EXPECT_EQ(main->_currState, 2) << "a tap at " << miss << " misses";
        EXPECT_EQ(main->_mode, JivorinMain::WaitTap);
    }
    EXPECT_TRUE(Log::contains("currTimePoint:0.96; _randomTimePoint:1.07"));
    tapWithDancerAt(1.16f);
    EXPECT_EQ(main->_currState, 3);
    EXPECT_NEAR(main->_waitTime, 2.0f - 1.16f, 1e-5f);

    // The other edge, on a fresh start.
    ASSERT_TRUE(engine::testing::tapPath(h, "Canvas/settings/btn_set"));
    h.stepSeconds(0.3f);  // the panel's buttons slide in
    ASSERT_TRUE(engine::testing::tapPath(h, "Canvas/settings/btn_restart"));
    h.stepSeconds(1.0f);  // the set-up follows the wait for the end of the move, as every wait of the loop
    EXPECT_EQ(main->_mode, 2);
    EXPECT_EQ(main->_currState, 1);
    EXPECT_EQ(dancerState(), "idle");
    EXPECT_FALSE(main->ghost()->gameObject().activeSelf());
    EXPECT_EQ(effect(), nullptr) << "the hit's copy was freed meanwhile";
    start();
    hitPose();
    waitForPose();
    tapWithDancerAt(0.98f);
    EXPECT_EQ(main->_currState, 3);
}

TEST_F(JivorinScene, AHitWaitsOutTheMoveAndTheNextMoveStartsWithTheNextLoop) {
    start();
    // Let the first move loop once: the dancer keeps dancing it while the player misses.
    h.stepSeconds(2.2f);
    ASSERT_EQ(dancerState(), "1");
    ASSERT_GT(dancer->getCurrentAnimatorStateInfo(0).normalizedTime, 1.0f);
    Audio::clearRecorded();
    tapWithDancerAt(1.5f);
    ASSERT_EQ(main->_currState, 2);
    EXPECT_EQ(main->_mode, JivorinMain::ShowPose);
    EXPECT_FLOAT_EQ(main->_waitTime, 0.5f);
    EXPECT_FALSE(main->ghost()->gameObject().activeSelf());
    EXPECT_NE(effect(), nullptr);
    // The dancer finishes its move: the next one starts when the loop ends, with the next pose.
    int frames = 0;
    while (dancerState() == "1" && frames < 100) {
        EXPECT_EQ(main->_mode, JivorinMain::ShowPose);
        h.step();
        ++frames;
    }
    EXPECT_NEAR(frames, 30, 1) << "half a second to the end of the move";
    EXPECT_LT(dancer->getCurrentAnimatorStateInfo(0).normalizedTime, 0.02f);
    waitForPose();
    EXPECT_EQ(main->_randomTimePoint, 1.07f);
    EXPECT_TRUE(main->ghost()->gameObject().activeSelf());
    EXPECT_EQ(ghost->getCurrentAnimatorStateInfo(0).name, "2");
    EXPECT_FLOAT_EQ(ghost->getCurrentAnimatorStateInfo(0).normalizedTime, 0.535f);
    ASSERT_FALSE(Audio::recorded().empty());
    EXPECT_EQ(Audio::recorded().back().clip, "audio/dance_song_0") << "the music starts again with the move";
    EXPECT_LT(main->dancerTime(), 0.1f);
}

TEST_F(JivorinScene, TheGlowingCopyShowsTheGhostsPoseAndIsFreedWithItsEffect) {
    start();
    math::Bounds ghostBounds;
    bool first = true;
    for (Renderer* r : main->ghost()->gameObject().getComponentsInChildren<Renderer>(false)) {
        if (first) ghostBounds = r->bounds();
        else ghostBounds.encapsulate(r->bounds());
        first = false;
    }
    tapWithDancerAt(1.5f);
    Transform* fx = effect();
    ASSERT_NE(fx, nullptr);
    auto* filter = fx->gameObject().getComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    std::weak_ptr<Mesh> baked = filter->sharedMesh;
    ASSERT_FALSE(baked.expired());
    EXPECT_GT(baked.lock()->vertexCount(), 100);
    // Laid where the ghost stood: the copy's box lies inside the parts' boxes and fills most of them.
    const math::Bounds local = baked.lock()->bounds();
    const Vector3 at = fx->position();
    EXPECT_NEAR(at.y, 0.45f, 1e-5f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(local.min()[k] + at[k], ghostBounds.min()[k] - 1e-3f);
        EXPECT_LE(local.max()[k] + at[k], ghostBounds.max()[k] + 1e-3f);
        EXPECT_GT(local.size()[k], 0.7f * ghostBounds.size()[k]);
    }
    h.stepSeconds(0.25f);
    EXPECT_GT(fx->localScale().x, 1.1f);
    EXPECT_LT(fx->localScale().x, 1.45f);
    h.stepSeconds(0.3f);
    EXPECT_EQ(effect(), nullptr);
    EXPECT_TRUE(baked.expired()) << "the baked mesh goes with its effect";
}

TEST_F(JivorinScene, SevenHitsWinWithMissesBetweenAndTurnsFollowTheTable) {
    const float turns[7] = {0, 0, 0, 90, 0, 90, 90};
    start();
    std::vector<std::weak_ptr<Mesh>> copies;
    for (int move = 1; move <= 7; ++move) {
        SCOPED_TRACE(move);
        if (move > 1) waitForPose();
        ASSERT_EQ(main->_currState, move);
        EXPECT_NEAR(yaw(main->dancer()), turns[move - 1], 1e-3f);
        EXPECT_NEAR(yaw(main->ghost()), turns[move - 1], 1e-3f);
        // A miss a third of a second early changes nothing.
        missPose();
        ASSERT_EQ(main->_currState, move);
        ASSERT_EQ(main->_mode, JivorinMain::WaitTap);
        hitPose();
        if (auto* f = effect() ? effect()->gameObject().getComponent<MeshFilter>() : nullptr)
            copies.push_back(f->sharedMesh);
    }
    EXPECT_EQ(copies.size(), 7u);
    EXPECT_EQ(main->_mode, Won);
    h.step();
    EXPECT_EQ(main->_mode, WonShown);
    EXPECT_EQ(main->_waitTime, 0.0f);
    EXPECT_NEAR(yaw(main->dancer()), 0.0f, 1e-3f);
    auto* source = h.component<AudioSource>("Canvas");
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->isPlaying());
    ASSERT_FALSE(Audio::recorded().empty());
    EXPECT_EQ(Audio::recorded().back().clip, "audio/cheer_1");
    EXPECT_TRUE(Audio::recorded().back().oneShot);
    const AnalyticsEvent* done = engine::testing::lastEvent("level_finished");
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->won);
    EXPECT_EQ(done->score, 0.0f);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 1);
    EXPECT_TRUE(h.find("Canvas/success")->activeSelf());
    // The last move ends, then the final pose holds.
    h.stepSeconds(2.5f);
    EXPECT_EQ(dancerState(), "1000");
    for (auto& c : copies) EXPECT_TRUE(c.expired());
}

TEST_F(JivorinScene, NoPoseOutsideTheMovesAndNoneLeftFromBeforeARestart) {
    for (int move : {0, 8, -3, 1000}) {
        main->_currState = move;
        EXPECT_EQ(main->setRandomPose(), -1.0f) << move;
    }
    main->_currState = 1;
    // A restart in the frame after the pose was asked for: the pose of the old level never arrives.
    tapNow();
    h.step();
    ASSERT_EQ(main->_mode, JivorinMain::WaitTap);
    main->_mode = LoopState::SetUp;  // as the settings panel's "btn_restart" sets it
    h.step();
    EXPECT_EQ(main->_mode, 2);
    h.step(3);
    EXPECT_EQ(main->_randomTimePoint, -1.0f);
    EXPECT_FALSE(main->ghost()->gameObject().activeSelf());
    EXPECT_NE(ghost->getCurrentAnimatorStateInfo(0).name, "1");
}

TEST_F(JivorinScene, TheTestButtonLogsTheDancersNormalizedTime) {
    start();
    dancer->speed = 0;
    dancer->play("1", 0, 0.625f);
    GameObject* button = GameObject::create("btn_test");
    Log::clear();
    main->onBtnClicked(button);
    EXPECT_TRUE(Log::contains("current time:0.625"));
    EXPECT_EQ(main->_mode, JivorinMain::WaitTap);
}

// Every song played through by a player on the beat, who wins it and goes on to the next, and by one
// always a third of a second off for eight loops, who never finishes (the dance has no way to lose).
TEST_F(JivorinScene, EverySongIsWonOnTheBeatAndNeverFinishedOffIt) {
    const float speeds[3] = {1.0f, 2.0f / (19600.0f / 11025.0f), 1.25f};
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(main->_level, level);
        ASSERT_NE(main->song(), nullptr);
        EXPECT_EQ(main->music(), "audio/dance_song_" + std::to_string(level));
        EXPECT_NEAR(dancer->speed, speeds[level], 1e-4f);
        EXPECT_EQ(main->_timePoins, main->song()->timePoints);

        // Off the beat: still the first move.
        start();
        const int finished = engine::testing::countEvents("level_finished");
        for (int i = 0; i < 8; ++i) missPose();
        EXPECT_EQ(main->_currState, 1);
        EXPECT_EQ(main->_mode, JivorinMain::WaitTap);
        EXPECT_EQ(engine::testing::countEvents("level_finished"), finished);

        // On the beat: won.
        for (int move = 1; move <= 7; ++move) {
            if (move > 1) waitForPose();
            hitPose();
        }
        h.step();
        EXPECT_EQ(main->_mode, WonShown);
        EXPECT_EQ(engine::testing::countFinished(true), level + 1);
        EXPECT_EQ(engine::testing::countFinished(false), 0);
        ASSERT_TRUE(engine::testing::tapPath(h, "Canvas/success/btn_next"));
        h.step();
    }
    EXPECT_EQ(main->_level, 3);
    EXPECT_EQ(main->music(), "audio/dance_song_0") << "the songs start again after the last";
}

}  // namespace
