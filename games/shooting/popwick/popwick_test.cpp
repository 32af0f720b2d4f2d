/*
 * Plays the loaded game scene with simulated taps, holds and frame steps, then checks the loop's
 * state, the stored values and the label texts; two plain tests check the rule functions without a
 * scene. The fixture's helpers build on one another: one reaches the first stage, one waits until
 * attackers can be fought, one aims through the main camera, and the full playthrough repeats
 * these until the level ends. Tests that need a chosen course or level write the loop's public
 * fields first and then its mode, because the next set-up reads them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/loop/GlobalData.h"
#include "games/runners/fistrel/Balloon.h"
#include "games/shooting/popwick/BallBullet.h"
#include "games/shooting/popwick/Bow.h"
#include "games/shooting/popwick/CageSensor.h"
#include "games/shooting/popwick/Game.h"
#include "games/shooting/popwick/Killer.h"
#include "games/shooting/popwick/Me.h"
#include "games/shooting/popwick/Popwick.h"
#include "games/shooting/popwick/PopwickRules.h"
#include "platform/animation/Animator.h"
#include "platform/core/Log.h"
#include "platform/packages/RagdollPuppet.h"
#include "platform/core/Scene.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/PreferenceStore.h"
#include "platform/assets/Resources.h"
#include "platform/ui/Image.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Text.h"

using namespace engine;
using namespace popwick;

namespace {

// Each test gets its own harness and its own load of the scene. Fatal assertions inside the void
// helpers return only from the helper, so after a failed press or shot the calling test still runs
// on, and its later failures may be mere consequences.
class PopwickGame : public ::testing::Test {
protected:
    // The types are registered before the load so that the scene can create them. A fatal failure
    // here makes the test framework skip the test body, so tests may use the loop pointer without
    // checking it.
    void SetUp() override {
        popwick::registerGame();
        h = std::make_unique<engine::testing::Harness>(540, 960);
        ASSERT_TRUE(h->load("popwick/scene")) << h->loadError();
        h->step();
        main = h->component<Popwick>("Canvas");
        ASSERT_NE(main, nullptr);
    }

    void press(const char* path) {
        GameObject* b = h->find(path);
        ASSERT_NE(b, nullptr) << path;
        auto p = h->screenPointOf(*b);
        ASSERT_TRUE(p);
        h->tap(*p);
        h->step();
    }
    // Plays from the main panel until the first stage is being played.
    void play() {
        press("Canvas/main/bottom/btn_play");
        // The limit counts frames, not seconds: 30 frames is half a second at the 60 per second
        // used throughout these tests.
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == Popwick::PlayingStage; }, 30));
    }
    // Waits until the attackers of the current stage walk (the player has arrived).
    bool waitForWalkers(int frames = 400) {
        // True does not prove that somebody walks. It is also returned when the loop has left the
        // playing state and when the bonus stage's clock runs, since no attacker needs to walk
        // there; without these exits a caller would use up the whole frame limit. False means only
        // that the limit passed.
        return h->stepUntil([&] {
            if (main->_mode != Popwick::PlayingStage) return true;
            for (auto& k : main->_killers)
                if (k && k->_mode == Killer::Walking) return true;
            return main->_bonusTime >= 0;
        }, frames);
    }
    std::optional<Vector2> screenOf(const Vector3& w) {
        Camera* cam = Camera::main();
        Vector3 s = cam->worldToScreenPoint(w);
        // A point at or behind the camera has no usable screen position; projecting it anyway
        // would put the finger somewhere unrelated.
        if (s.z <= 0) return std::nullopt;
        return Vector2(s.x, s.y);
    }
    // Holds the finger on a point for `hold` seconds and lets go there.
    void shootAt(const Vector3& w, float hold = 0.6f) {
        auto p = screenOf(w);
        ASSERT_TRUE(p);
        h->press(*p);
        // The world point is projected again on every frame, because the camera may move while the
        // finger is down. The point itself stays as given, so a walking target is not followed. If
        // it falls behind the camera, the finger rests at its last place. The default hold of 0.6
        // seconds is 36 frames.
        int frames = static_cast<int>(hold * 60);
        for (int i = 0; i < frames; ++i) {
            auto q = screenOf(w);
            if (q) h->moveTo(*q);
            h->step();
        }
        h->release();
        h->step();
    }

    // Rebuilds the course from these stage templates and sets it up as "btn_restart" would.
    void course(const std::vector<std::string>& names) {
        main->stage_names = names;
        // One skipped random pick lets the next set-up keep the names just written, while a create
        // count of zero makes it build the stages instead of keeping those already there. Both
        // must be set before the mode, which starts the set-up.
        main->_skipRandomStageCount = 1;
        main->_skipCreateStageCount = 0;
        main->_mode = LoopState::SetUp;
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == Popwick::PlayingStage; }, 30));
    }
    // The first attacker of the stage still on its feet (not hit, not flown), or none.
    Killer* standingAttacker() {
        for (auto& k : main->_killers)
            if (k && !k->isFlyAway() && k->isPinned()) return k.get();
        return nullptr;
    }
    // The fallback target when no attacker is still pinned: one that was hit and hangs limp but
    // has not flown away. Another balloon weakens its pin further.
    Killer* anyGrounded() {
        for (auto& k : main->_killers)
            if (k && !k->isFlyAway()) return k.get();
        return nullptr;
    }
    // Aims at the first ragdoll part, which moves with the physics body; the head is used only
    // when the puppet has no parts or the first is empty.
    Vector3 bodyOf(Killer* k) {
        const auto& parts = k->_ragdollPuppet->parts();
        return !parts.empty() && parts[0] ? parts[0]->transform().position() : k->head->position();
    }
    // A player who shoots the attackers of every stage, one after another, until the level ends.
    void playToTheEnd(int maxShots = 60) {
        int shots = 0;
        // Modes above zero are the running states, while both the main panel and the win effects
        // are at or below it. A winning playthrough therefore returns while the effects are still
        // showing, and a caller that wants the panel must wait further. Frames spent between
        // stages do not count as shots.
        while (main->_mode > 0 && shots < maxShots) {
            if (main->_mode != Popwick::PlayingStage) {
                h->step();
                continue;
            }
            if (!waitForWalkers()) break;
            Killer* k = standingAttacker();
            if (!k) k = anyGrounded();
            // Nothing is shot on the last stage: the bonus stage is left to run out by itself. An
            // empty target also just passes a frame, giving the loop time to notice that the stage
            // is clear.
            if (!k || main->isLastStage()) {
                h->step();
                continue;
            }
            shootAt(bodyOf(k), 0.4f);
            ++shots;
            if (std::getenv("POPWICK_TRACE"))
                std::printf("shot %d stage %d mode %d t %f killer mode %d head %f %f %f\n", shots, main->_currStageIndex,
                            main->_mode, Time::time(), k->_mode, k->head->position().x, k->head->position().y,
                            k->head->position().z);
            // Gives the bullet time to travel before the next target is chosen; otherwise the same
            // attacker would be picked again while the first shot is still in the air.
            h->stepSeconds(0.3f);
        }
        // After the shooting ends, for whatever reason, the level has 2400 frames, or 40 seconds,
        // to finish. That is longer than the bonus stage's own limit of 25 seconds.
        h->stepUntil([&] { return main->_mode <= 0; }, 60 * 40);
    }
    // A player who never shoots.
    void waitToTheEnd(float seconds = 60) {
        h->stepUntil([&] { return main->_mode <= 0; }, static_cast<int>(seconds * 60));
    }

    std::unique_ptr<engine::testing::Harness> h;
    // Points into the scene loaded by the set-up. A test that loads the scene again has to look
    // the component up again before using it.
    Popwick* main = nullptr;
};

// ---- rules -------------------------------------------------------------------------------------------

TEST(PopwickRules, SpeedSizeAndPrices) {
    struct Case {
        int level;
        float speed, size;
        int price;
    };
    // Level 1 by hand: 1 - 0.9^2 is 0.19, so the speed is 5 + 15 * 0.19 = 7.85, the size 2 + 0.5 *
    // 0.19 = 2.095 and the price 100 + 10 = 110. Levels 40 and 41 stand on either side of the
    // price cap: 40 reaches 500 exactly and 41 would be 510 without it.
    const Case cases[] = {{0, 6.5f, 2.05f, 100},    {1, 7.85f, 2.095f, 110}, {40, 19.8008f, 2.4934f, 500},
                          {41, 19.8207f, 2.4941f, 500}, {-7, 6.5f, 2.05f, 100},  // a negative stored level reads as 0
                          {2147483647, 20.0f, 2.5f, 500}};  // a huge one neither overflows the price nor the power
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_NEAR(rules::shotSpeed(c.level), c.speed, 1e-3f);
        EXPECT_NEAR(rules::balloonSize(c.level), c.size, 1e-3f);
        EXPECT_EQ(rules::upgradePrice(0, c.level), c.price);
        EXPECT_EQ(rules::upgradePrice(1, c.level), c.price);
        EXPECT_EQ(rules::upgradePrice(2, c.level), 0);
    }
    for (int l = 0; l <= 40; ++l) EXPECT_EQ(rules::upgradePrice(0, l), 100 + 10 * l);
}

TEST(PopwickRules, StagePairsAndWinRate) {
    EXPECT_EQ(rules::stagePair(0), (std::array<int, 2>{0, 3}));
    EXPECT_EQ(rules::stagePair(11), (std::array<int, 2>{0, 3}));
    // Rows 6 and 10 are read directly, 10 being the last one, while level 11 is the first to wrap
    // back to row 0.
    EXPECT_EQ(rules::stagePair(6), (std::array<int, 2>{5, 3}));
    EXPECT_EQ(rules::stagePair(10), (std::array<int, 2>{6, 8}));
    EXPECT_EQ(rules::stagePair(-1), (std::array<int, 2>{6, 8}));  // wraps instead of reading before the table
    EXPECT_EQ(rules::winRate(4, 5), 0);
    EXPECT_EQ(rules::winRate(5, 5), 3);
    EXPECT_EQ(rules::winRate(0, 0), 0);  // no attackers: no bonus, and no division by zero
}


// ---- the course ---------------------------------------------------------------------------------------

TEST_F(PopwickGame, LevelZeroCourseAndItsLife) {
    EXPECT_EQ(main->_mode, Idle);
    const int island = GlobalData::getIslandIdByLevel(5, 0);
    const std::vector<std::string> want = {"stage_0", "stage_3", "stage_boss_" + std::to_string(island), "stage_bonus"};
    EXPECT_EQ(main->stage_names, want);
    // Each stage lies 10 further along z. The height rises by 3 up to the boss stage and then
    // stays at 9, so the bonus stage is level with the boss.
    const Vector3 at[] = {{0, 3, 0}, {0, 6, 10}, {0, 9, 20}, {0, 9, 30}};
    ASSERT_EQ(main->_stages.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_LT(glm::length(main->_stages[i]->position() - at[i]), 1e-4f) << i;
    // Placeholders became attackers; the boss stays in place.
    EXPECT_EQ(main->_stages[0]->find("enemy_1_0"), nullptr);
    EXPECT_EQ(main->_stages[0]->gameObject().getComponentsInChildren<Killer>().size(), 1u);
    EXPECT_NE(main->_stages[2]->find("enemy_2_boss"), nullptr);
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_play/title")->getComponent<Text>()->text, "Play");
    EXPECT_EQ(h->find("Canvas/main/top/label_level")->getComponent<Text>()->text, "Level 1");
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_upgrade_speed/coins")->getComponent<Text>()->text, "100");
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_upgrade_size/level")->getComponent<Text>()->text, "Lv.1");

    // The first play keeps the course built at creation.
    Transform* first = main->_stages[0].get();
    play();
    EXPECT_EQ(main->_stages[0].get(), first);
    EXPECT_TRUE(main->_showHoldTip);
    // A restart rebuilds the same stages with fresh attackers.
    press("Canvas/set_buttons/btn_set");
    h->step(10);
    press("Canvas/set_buttons/btn_restart");
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == Popwick::PlayingStage; }, 60));
    EXPECT_NE(main->_stages[0].get(), first);
    EXPECT_EQ(main->stage_names, want);
    // Opening the settings during play had stopped time, so the restart must also set it running
    // again.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(PopwickGame, LevelElevenUsesThePairOfLevelZero) {
    GlobalData::setInt("current_level", 11);
    main->_gameResult = 0;
    main->_mode = LoopState::SetUp;
    // Without this the first set-up would keep the course already built for level 0, and the
    // stored level 11 would have no effect on the stages.
    main->_skipCreateStageCount = 0;
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == Popwick::PlayingStage; }, 30));
    EXPECT_EQ(main->_levelIndex, 11);
    EXPECT_EQ(main->stage_names[0], "stage_0");
    EXPECT_EQ(main->stage_names[1], "stage_3");
}

// ---- the bow and its bullets ----------------------------------------------------------------------------

// Holding the finger inflates the balloon by the frame time up to the size of the level; the release
// shoots at the speed of the level.
TEST_F(PopwickGame, InflateAndShootTable) {
    struct Case {
        int speedLevel, sizeLevel;
        int frames;  // held
        float size, speed;
    };
    // A balloon starts at size 1 and gains 1/60 per frame, so 30 frames give 1.5. After 120 frames
    // it would be 3, but size level 0 stops it at 2.05. Size level 5 stops it at 2 + 0.5 * (1 -
    // 0.9^6) = 2.2343, and speed level 3 shoots at 5 + 15 * (1 - 0.9^4) = 10.1585.
    const Case cases[] = {{0, 0, 30, 1.5f, 6.5f},  {0, 0, 120, 2.05f, 6.5f}, {3, 0, 12, 1.2f, 10.1585f},
                          {0, 5, 150, 2.2343f, 6.5f}, {40, 40, 6, 1.1f, 19.8008f}};
    play();
    ASSERT_TRUE(waitForWalkers());
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.speedLevel << "/" << c.sizeLevel << " held " << c.frames);
        // The levels are written in the middle of a stage with no set-up in between, so each case
        // also checks that the bow takes the stored values when it is used and not once at the
        // start.
        GlobalData::setInt("speed_level", c.speedLevel);
        GlobalData::setInt("size_level", c.sizeLevel);
        Bow* bow = main->me->bow.get();
        // Aim at the ground just ahead.
        Vector3 aim = main->me->transform().position() + Vector3(0, 0, 3);
        auto p = screenOf(aim);
        ASSERT_TRUE(p);
        h->press(*p);
        h->step();  // the press: a bullet is put on the bow with its balloon at size 1
        BallBullet* b = bow->heldBullet();
        ASSERT_NE(b, nullptr);
        for (int i = 1; i < c.frames; ++i) h->step();
        fistrel::Balloon* balloon = b->getBalloon();
        ASSERT_NE(balloon, nullptr);
        // The tolerance is a little more than the growth of one frame, about 0.0167, so it does
        // not matter whether the frame of the press already inflates the balloon.
        EXPECT_NEAR(b->_currSize, c.size, 0.02f);
        // The multiplier follows the size at twice its value; it is also the number by which a hit
        // divides an attacker's pin weight, so a longer hold makes a stronger hit.
        EXPECT_NEAR(balloon->speedMutilplier, 2 * b->_currSize, 1e-5f);
        EXPECT_NEAR(balloon->transform().localScale().x, b->_currSize, 1e-5f);
        EXPECT_TRUE(b->_rigidbody->isKinematic) << "held";
        h->release();
        h->step();
        EXPECT_EQ(bow->heldBullet(), nullptr);
        EXPECT_FALSE(b->_rigidbody->isKinematic);
        EXPECT_NEAR(bow->_speedRate, c.speed, 1e-3f);
        // The bow holds the stored level plus one, which is the exponent in the speed formula and
        // the number shown to the player.
        EXPECT_EQ(bow->_speedLevel, c.speedLevel + 1);
        EXPECT_NEAR(glm::length(b->_rigidbody->velocity()), c.speed, 0.05f);
        EXPECT_EQ(balloon->_velocity, Vector3(0)) << "only the rope drags it in flight";
        h->stepSeconds(1);
        EXPECT_TRUE(b->_hasConnected) << "struck the ground";
        EXPECT_EQ(balloon->_velocity, Vector3(0, 3, 0)) << "a ground hit rises slowly";
    }
    EXPECT_EQ(main->_coinsCount, 0) << "ground hits pay nothing";
}

// A release whose ray meets nothing keeps the bullet for the next release that hits.
TEST_F(PopwickGame, ReleaseIntoTheSkyKeepsTheBullet) {
    play();
    ASSERT_TRUE(waitForWalkers());
    Bow* bow = main->me->bow.get();
    // The camera looks up into the empty sky.
    main->followCamera->setEnabled(false);
    Camera::main()->transform().setRotation(math::lookRotation(Vector3(0, 1, 0.2f)));
    h->press({270, 480});
    h->step(10);
    BallBullet* b = bow->heldBullet();
    ASSERT_NE(b, nullptr);
    h->release();
    h->step();
    EXPECT_EQ(bow->heldBullet(), b);
    main->followCamera->setEnabled(true);
    // The camera gets a few frames to return to the player, because the next shot projects its aim
    // point through it.
    h->step(5);
    shootAt(main->me->transform().position() + Vector3(0, 0, 3), 0.1f);
    EXPECT_EQ(bow->heldBullet(), nullptr);
    // Checks the first bullet itself, so the second press must have reused it and not put a new
    // one on the bow.
    EXPECT_FALSE(b->_rigidbody->isKinematic);
}

// A set-up clears the bullets shot before it, and only the bullets the scene holds are counted.
TEST_F(PopwickGame, ASetUpClearsTheBulletsLeftAndTheirCount) {
    play();
    ASSERT_TRUE(waitForWalkers());
    // The count is compared with this starting value and not with zero, so the test does not
    // depend on how many bullets exist before the shot.
    const int before = BallBullet::liveCount();
    shootAt(main->me->transform().position() + Vector3(0, 0, 6), 0.1f);
    Bow* bow = main->me->bow.get();
    // Held as references that turn false once their object is destroyed; plain pointers could not
    // be tested after the set-up. The search covers every root object, since a bullet in flight
    // need not be below the bow.
    std::vector<Ref<BallBullet>> left;
    for (GameObject* root : h->scene().rootObjects())
        for (BallBullet* b : root->getComponentsInChildren<BallBullet>(true)) left.emplace_back(b);
    ASSERT_GE(left.size(), 1u);
    EXPECT_EQ(BallBullet::liveCount(), before + static_cast<int>(left.size()));
    main->initLevel();
    h->step();
    for (auto& b : left) EXPECT_FALSE(b) << "cleared by the set-up";
    EXPECT_EQ(bow->heldBullet(), nullptr);
    EXPECT_EQ(BallBullet::liveCount(), before);
}

// ---- attackers ----------------------------------------------------------------------------------------

TEST_F(PopwickGame, AttackerHitStaggersAndFliesAway) {
    play();
    ASSERT_TRUE(waitForWalkers());
    Killer* k = main->_killers[0].get();
    float z0 = k->head->position().z;
    h->stepSeconds(1);
    EXPECT_LT(k->head->position().z, z0 - 0.3f) << "walks at the player";
    EXPECT_TRUE(k->isStanding());
    // Coins are stored as soon as the hit lands, not at the end of the level, so both the course's
    // count and the stored total must grow by one.
    int coins = GlobalData::intByKey("coins");
    shootAt(bodyOf(k), 0.5f);
    ASSERT_TRUE(h->stepUntil([&] { return k->_mode == Killer::Hit; }, 60));
    EXPECT_GT(k->_waitTime, 1.5f);
    EXPECT_FALSE(k->isPinned()) << "limp";
    // The weight starts at 2. A hold of half a second gives a balloon of size 1.5 and a multiplier
    // of 3, so about 0.667 is left; the tolerance allows for a frame more or less of inflation.
    EXPECT_NEAR(k->_pinWeight, 2 / (2 * 1.5f), 0.1f);
    EXPECT_EQ(main->_coinsCount, 1);
    EXPECT_EQ(GlobalData::intByKey("coins"), coins + 1);
    for (const auto& part : k->_ragdollPuppet->parts()) EXPECT_FALSE(part->isKinematic);
    // The balloon carries it up and away; the stage then clears and the player moves on.
    ASSERT_TRUE(h->stepUntil([&] { return k->isFlyAway(); }, 60 * 4));
    EXPECT_EQ(k->_mode, Killer::FlownAway);
    EXPECT_TRUE(k->targetAnimator()->gameObject().getComponent<RigidBody>()->isKinematic);
    ASSERT_TRUE(h->stepUntil([&] { return main->_currStageIndex == 1; }, 10));
}

TEST_F(PopwickGame, EveryHitDividesThePinWeightAgain) {
    play();
    ASSERT_TRUE(waitForWalkers());
    Killer* k = main->_killers[0].get();
    Bow* bow = main->me->bow.get();
    const float sizes[] = {1.5f, 2.0f};
    float want = 2;
    for (float size : sizes) {
        bow->inflectTheBullet();
        BallBullet* b = bow->heldBullet();
        ASSERT_NE(b, nullptr);
        // The multiplier is written by hand and the hit is called directly, so no hold time or
        // flight blurs the numbers: 2 / 3 is 0.6667 after the first hit, and dividing that by 4
        // leaves 0.1667 after the second.
        b->getBalloon()->speedMutilplier = 2 * size;
        k->onHitByBullet(*b);
        want /= 2 * size;
        EXPECT_NEAR(k->_pinWeight, want, 1e-5f);
        EXPECT_EQ(k->_mode, Killer::Hit);
        // Shoots the bullet off so that the next round gets a new one; the bow keeps a bullet that
        // has not been shot.
        bow->shootToPosition(bow->transform().position() + Vector3(0, -1, 1));
    }
    // An arrow has no balloon: the weight stays.
    bow->setArrowMode(1);
    bow->inflectTheBullet();
    bow->heldBullet()->setArrowMode(1);
    k->onHitByBullet(*bow->heldBullet());
    EXPECT_NEAR(k->_pinWeight, want, 1e-5f);
}

// Without feet an attacker counts as standing, and standing up after a hit does not read a foot.
TEST_F(PopwickGame, AttackerWithoutFeetStandsAndRecovers) {
    play();
    ASSERT_TRUE(waitForWalkers());
    Killer* k = main->_killers[0].get();
    k->feet.clear();
    EXPECT_TRUE(k->isStanding());
    // Being hit with no waiting time left is the moment of recovery, so the next frames must take
    // the path that stands the attacker up, here with an empty list of feet.
    k->_mode = Killer::Hit;
    k->_waitTime = 0;
    h->step(2);
    EXPECT_EQ(k->_mode, Killer::Walking);
    EXPECT_EQ(k->targetAnimator()->getInteger("state"), 10);
}

TEST_F(PopwickGame, FallenFeetAreNotStanding) {
    play();
    ASSERT_TRUE(waitForWalkers());
    Killer* k = main->_killers[0].get();
    ASSERT_EQ(k->feet.size(), 2u);
    Transform* foot = k->feet[1].get();
    // Upright the feet look down and their rays go up; turned over, one reaches the ground.
    foot->setRotation(math::lookRotation(Vector3(0, 1, 0), Vector3(0, 0, 1)));
    foot->setPosition(Vector3(foot->position().x, main->_stages[0]->position().y + 0.05f, foot->position().z));
    EXPECT_FALSE(k->isStanding());
}

// ---- winning and losing --------------------------------------------------------------------------------

TEST_F(PopwickGame, LostWhenAnAttackerReachesThePlayerAndAgainAfterRetry) {
    // The second round starts from the state the first defeat left behind, so a retry must begin
    // again at the first stage and must not raise the stored level. Result 1 is a lost level, 2 a
    // won one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt == 0) play();
        else press("Canvas/main/bottom/btn_play");
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == Popwick::PlayingStage; }, 30));
        waitToTheEnd();
        ASSERT_EQ(main->_mode, Idle);
        EXPECT_EQ(main->_gameResult, 1);
        EXPECT_EQ(main->_currStageIndex, 0);
        EXPECT_EQ(GlobalData::intByKey("current_level"), 0);
        EXPECT_EQ(h->find("Canvas/main/bottom/btn_play/title")->getComponent<Text>()->text, "Retry");
        for (auto& k : main->_killers) EXPECT_EQ(k->_mode, Killer::Idle);
    }
}

// Every ordinary and boss stage is won by a player who shoots and lost by one who does not.
class PopwickStage : public PopwickGame, public ::testing::WithParamInterface<std::string> {};

TEST_P(PopwickStage, WonAndLost) {
    const std::string name = GetParam();
    // With the bonus stage as second and last, index 1 at the end shows that the tested stage was
    // cleared.
    course({name, "stage_bonus"});
    playToTheEnd();
    EXPECT_EQ(main->_gameResult, 2);
    EXPECT_EQ(main->_currStageIndex, 1) << "reached the bonus stage";
    // The win effects are still running when the playthrough returns. They must finish before the
    // next course overwrites the mode.
    h->stepUntil([&] { return main->_mode == Idle; }, 60 * 6);
    course({name, "stage_bonus"});
    waitToTheEnd();
    EXPECT_EQ(main->_gameResult, 1);
    EXPECT_EQ(main->_currStageIndex, 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, PopwickStage,
                         ::testing::Values("stage_0", "stage_1", "stage_2", "stage_3", "stage_4", "stage_5",
                                           "stage_6", "stage_7", "stage_8", "stage_9", "stage_boss_0",
                                           "stage_boss_1", "stage_boss_2", "stage_boss_3", "stage_boss_4"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

TEST_F(PopwickGame, FullCourseWithBossAndBonus) {
    play();
    // Three stages have to be fought here instead of one, hence twice the usual number of shots.
    playToTheEnd(120);
    ASSERT_EQ(main->_gameResult, 2);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 1);
    int caught = main->getCatchedEnemyCount();
    for (auto& k : main->_killers) std::printf("killer caught %d head %f %f %f\n", k->isCatched, k->head->position().x, k->head->position().y, k->head->position().z);
    std::printf("bonus time %f arrow %d\n", main->_bonusTime, main->me->bow->_arrowMode);
    // The list keeps the attackers of all earlier stages instead of starting anew on each; the
    // bonus stage adds none of its own, so the three fought stages account for the whole list.
    EXPECT_EQ(main->_killers.size(), main->_stages[0]->gameObject().getComponentsInChildren<Killer>().size() +
                                         main->_stages[1]->gameObject().getComponentsInChildren<Killer>().size() +
                                         main->_stages[2]->gameObject().getComponentsInChildren<Killer>().size());
    EXPECT_EQ(caught, static_cast<int>(main->_killers.size())) << "the wall sweeps every flown attacker into the cage";
    h->stepUntil([&] { return main->_mode == Idle; }, 60 * 8);
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_play/title")->getComponent<Text>()->text, "Next Level");
    // Next level: a new course for level 1.
    press("Canvas/main/bottom/btn_play");
    ASSERT_TRUE(h->stepUntil([&] { return main->_mode == Popwick::PlayingStage; }, 60 * 8));
    EXPECT_EQ(main->_levelIndex, 1);
    EXPECT_EQ(main->stage_names[1], "stage_1");
}

TEST_F(PopwickGame, WinPayoutByCaughtCount) {
    struct Case {
        int killers, caught, coins;
        int bonus, fly;
        const char* seal;
    };
    // The payout is three times the course's coins, and only when everyone is caught: 5 of 5 with
    // 7 coins adds 21, while 4 of 5 adds nothing. An empty course counts as not fully caught, so
    // its 4 coins bring no bonus either.
    const Case cases[] = {{5, 4, 7, 0, 0, "WELL DONE!"}, {5, 5, 7, 21, 21, "WELL DONE!\nCOINS:7x3"},
                          {10, 10, 12, 36, 30, "WELL DONE!\nCOINS:12x3"}, {0, 0, 4, 0, 0, "WELL DONE!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.killers * 100 + c.caught);
        course({"stage_bonus"});
        GameObject* proto = Resources::loadTemplate(Popwick::ENEMY_TEMPLATE);
        main->_killers.clear();
        for (int i = 0; i < c.killers; ++i) {
            // The attackers hang at height 500, far from the stage, and only their caught flags
            // matter. They replace the course's own list, so the ratio is exactly that of the
            // case.
            GameObject* g = instantiate(*proto, Vector3(i, 500, 0), Quaternion(1, 0, 0, 0));
            Killer* k = g->getComponent<Killer>();
            k->isCatched = i < c.caught;
            main->_killers.emplace_back(k);
        }
        main->_coinsCount = c.coins;
        // Starting the stored total at zero makes its value after the payout equal to the bonus
        // alone. Entering the won state directly then needs just one frame to pay and move on to
        // the effects.
        GlobalData::setInt("coins", 0);
        main->_mode = Popwick::LevelWon;
        h->step();
        EXPECT_EQ(main->_mode, Popwick::WinEffects);
        EXPECT_EQ(GlobalData::intByKey("coins"), c.bonus);
        GameObject* seal = nullptr;
        for (GameObject* r : h->scene().rootObjects())
            if (r->name() == "Canvas")
                for (Transform* t : r->transform().children())
                    if (t->gameObject().name().rfind("seal_text", 0) == 0) seal = &t->gameObject();
        ASSERT_NE(seal, nullptr);
        EXPECT_NE(seal->getComponentInChildren<Text>(), nullptr);
        EXPECT_EQ(seal->getComponentInChildren<Text>()->text, c.seal);
        h->stepUntil([&] { return main->_mode == Idle; }, 60 * 6);
        EXPECT_EQ(main->_mode, Idle);
        // These attackers were created without a stage as parent, so replacing the stages does not
        // remove them; they are destroyed here before the next case begins.
        for (auto& k : main->_killers) engine::destroy(&k->gameObject());
        h->step();
    }
}

// The bonus stage ends even when an attacker never reaches the cage or the end point.
TEST_F(PopwickGame, BonusStageDoesNotWaitForAStuckAttacker) {
    course({"stage_bonus"});
    GameObject* proto = Resources::loadTemplate(Popwick::ENEMY_TEMPLATE);
    Transform* stage = main->_stages[0].get();
    GameObject* stuck = instantiate(*proto, stage->position() + Vector3(3, 0, 4), Quaternion(1, 0, 0, 0), stage);
    // Adding it to the list is what makes the loop wait for it: the stage is no longer clear, and
    // only the time limit can end it.
    main->_killers.emplace_back(stuck->getComponent<Killer>());
    ASSERT_FALSE(main->isStageClear());
    h->stepUntil([&] { return main->_mode <= 0; }, 60 * 40);
    EXPECT_EQ(main->_gameResult, 2);
    EXPECT_GE(main->_bonusTime, Popwick::BONUS_TIME_LIMIT - 0.1f);
    EXPECT_FALSE(stuck->getComponent<Killer>()->isCatched);
}

TEST_F(PopwickGame, ArrowsPopHangingBalloonsForCoins) {
    course({"stage_bonus"});
    // An attacker that stays on the ground keeps the stage going.
    Transform* stage = main->_stages[0].get();
    GameObject* stay = instantiate(*Resources::loadTemplate(Popwick::ENEMY_TEMPLATE),
                                   stage->position() + Vector3(3, 0, 4), Quaternion(1, 0, 0, 0), stage);
    main->_killers.emplace_back(stay->getComponent<Killer>());
    ASSERT_TRUE(h->stepUntil([&] { return main->me->bow->_arrowMode == 1 || main->_mode != Popwick::PlayingStage; },
                             200));
    // Looked up after the wait, when the bow already shoots arrows. After the shot the balloon is
    // searched by name again, because a popped one may no longer be touched through the old
    // pointer.
    GameObject* dot = main->_stages[0]->find("dot_1") ? &main->_stages[0]->find("dot_1")->gameObject() : nullptr;
    ASSERT_NE(dot, nullptr);
    int before = main->_coinsCount;
    shootAt(dot->transform().position(), 0.2f);
    h->stepSeconds(1);
    EXPECT_EQ(main->_stages[0]->find("dot_1"), nullptr) << "popped";
    EXPECT_EQ(main->_coinsCount, before + 1);
}

TEST_F(PopwickGame, SettingsButtonPausesDuringPlay) {
    play();
    press("Canvas/set_buttons/btn_set");
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    // Frames still run while time is stopped, so the settings buttons can appear and take taps
    // during the pause.
    h->step(10);
    ASSERT_TRUE(h->find("Canvas/set_buttons/btn_sound") != nullptr);
    press("Canvas/set_buttons/btn_sound");
    EXPECT_EQ(GlobalData::intByKey("play_sound"), 1);
    EXPECT_TRUE(h->find("Canvas/set_buttons/btn_sound/no") != nullptr);
    press("Canvas/set_buttons/btn_set");
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

// ---- upgrades ----------------------------------------------------------------------------------------

TEST_F(PopwickGame, UpgradesBoughtWithCoinsPersist) {
    GlobalData::setInt("coins", 250);
    press("Canvas/main/bottom/btn_upgrade_speed");  // 100
    press("Canvas/main/bottom/btn_upgrade_size");   // 100
    // The first two purchases leave 50 of the 250 coins. The third is refused as a whole: neither
    // the coins nor the level may change.
    press("Canvas/main/bottom/btn_upgrade_speed");  // 110: not enough
    EXPECT_EQ(GlobalData::intByKey("coins"), 50);
    EXPECT_EQ(GlobalData::intByKey("speed_level"), 1);
    EXPECT_EQ(GlobalData::intByKey("size_level"), 1);
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_upgrade_speed/coins")->getComponent<Text>()->text, "110");
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_upgrade_speed/level")->getComponent<Text>()->text, "Lv.2");
    EXPECT_EQ(h->find("Canvas/coins/label_coins")->getComponent<Text>()->text, "50");
    auto file = PreferenceStore::instance().file();
    // Closing the store and opening the same file again makes the values come from the file and
    // not from memory; the reloaded scene then has to show them.
    PreferenceStore::close();
    PreferenceStore::open(file);
    ASSERT_TRUE(h->load("popwick/scene")) << h->loadError();
    h->step();
    EXPECT_EQ(GlobalData::intByKey("coins"), 50);
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_upgrade_size/level")->getComponent<Text>()->text, "Lv.2");
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_upgrade_size/coins")->getComponent<Text>()->text, "110");
}

// Stored levels are outside input: a negative or huge one reads as its end of the range.
TEST_F(PopwickGame, StoredUpgradeLevelsAreBroughtIntoRange) {
    GlobalData::setInt("speed_level", -50);
    GlobalData::setInt("size_level", 2147483647);
    GlobalData::setInt("coins", 1000);
    // Writing the stored values directly does not refresh the labels, so this is called by hand.
    main->updateUI();
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_upgrade_speed/coins")->getComponent<Text>()->text, "100");
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_upgrade_speed/level")->getComponent<Text>()->text, "Lv.1");
    EXPECT_EQ(h->find("Canvas/main/bottom/btn_upgrade_size/coins")->getComponent<Text>()->text, "500");
    press("Canvas/main/bottom/btn_upgrade_speed");
    press("Canvas/main/bottom/btn_upgrade_size");
    // Level -50 is priced as level 0 at 100 and the huge one as level 1000 at the cap of 500,
    // which leaves 400 of 1000.
    EXPECT_EQ(GlobalData::intByKey("coins"), 400) << "a negative level never makes a price that pays the player";
    EXPECT_EQ(GlobalData::intByKey("speed_level"), 1);
    // A purchase stores the level brought into range plus one: 1 instead of -49, and 1001 instead
    // of an overflow. The 1001 reads as 1000 again the next time.
    EXPECT_EQ(GlobalData::intByKey("size_level"), rules::kMaxUpgradeLevel + 1);
    Bow* bow = main->me->bow.get();
    EXPECT_TRUE(std::isfinite(bow->getSpeedByLevel()));
}

}  // namespace
