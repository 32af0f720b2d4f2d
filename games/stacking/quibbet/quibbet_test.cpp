/*
 * Checks the cup game from its ladder arithmetic up to whole levels played by taps. The scene
 * tests drive cups and the end trigger by direct calls and step time on, so catches, coins and
 * endings can be checked without aiming. The last two tests use a scripted player that goes
 * through the real input and physics. Throughout, setting `_mode` to 1 and stepping rebuilds the
 * level named by "current_level", after which the mode reads 2 while the level is in play.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/loop/GlobalData.h"
#include "framework/ui/Actions.h"
#include "games/stacking/quibbet/BonusItem.h"
#include "games/stacking/quibbet/EndTrigger.h"
#include "games/stacking/quibbet/FlipCup.h"
#include "games/stacking/quibbet/Game.h"
#include "games/stacking/quibbet/Quibbet.h"
#include "games/stacking/quibbet/SingleCup.h"
#include "platform/core/GameObject.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"

using namespace engine;
using namespace quibbet;
using engine::testing::Harness;

namespace {

// Pins where the ladder leaves its minimum of ten steps, and that the fraction is dropped.
TEST(QuibbetLadder, StepCountsAndReachedSteps) {
    struct Count {
        float s;
        int steps;
    };
    // At 3.5 the formula itself gives int(9) + 1 = 10; at 4 it gives 11, the first value here
    // above the minimum; at 6 it gives 15.
    for (Count c : {Count{0, 10}, Count{1.2f, 10}, Count{3, 10}, Count{3.5f, 10}, Count{4, 11}, Count{6, 15}})
        EXPECT_EQ(ladderStepCount(c.s), c.steps) << c.s;
    // Twelve cups of 0.25 and twenty-four of them, summed as the game sums them.
    float s12 = 0, s24 = 0;
    // Each sum receives twelve cups, 3.0 apiece, so the course of twenty-four is s12 + s24 = 6.0.
    for (int i = 0; i < 24; ++i) (i < 12 ? s12 : s24) += 0.25f;
    EXPECT_EQ(ladderStepCount(s12), 10);
    EXPECT_EQ(ladderStepCount(s12 + s24), 15);
}

// Holds one loaded scene with its game and hopper. Both pointers are plain, so `hopper` has to be
// fetched again after a level is rebuilt.
class QuibbetScene : public ::testing::Test {
protected:
    // The types have to be registered before load, which builds components by their registered
    // names.
    void SetUp() override { registerGame(); }

    void load(Harness& g) {
        ASSERT_TRUE(g.load("quibbet/scene")) << g.loadError();
        main = g.component<Quibbet>("Canvas");
        ASSERT_NE(main, nullptr);
        // One frame lets the first set-up build the level; the hopper is looked up inside it.
        g.step();
        hopper = main->flipCup();
        ASSERT_NE(hopper, nullptr);
    }
    // The level's course cups in course order.
    std::vector<SingleCup*> courseCups() {
        std::vector<SingleCup*> out;
        if (Transform* cups = main->levelRoot()->find("cups"))
            for (Transform* c : cups->children())
                if (auto* cup = c->gameObject().getComponent<SingleCup>()) out.push_back(cup);
        return out;
    }
    EndTrigger* trigger() {
        Transform* t = main->levelRoot()->find("level_end/trigger");
        return t ? t->gameObject().getComponent<EndTrigger>() : nullptr;
    }
    // Catches the cups one after another, each move finished before the next.
    void stack(Harness& g, const std::vector<SingleCup*>& cups) {
        for (SingleCup* c : cups) {
            c->catchBy(*hopper);
            // Twice the 0.1 s catch move, so the cup has joined the stack before the next catch
            // starts.
            g.stepSeconds(0.2f);
        }
    }
    void reachEnd(Harness& g) {
        // Enters the trigger by hand with the hopper's collider, so the hopper need not travel
        // there.
        trigger()->enter(*hopper->getComponent<Collider>());
        // Long enough for the 0.2 s end move, 0.1 s for each cup and the 2 s win wait: 2.6 s with
        // four cups.
        g.stepSeconds(4.0f);
    }

    Harness h;
    Quibbet* main = nullptr;
    FlipCup* hopper = nullptr;
};

// Shows that a launch ignores the saved level and begins at the last template, index 2, and that
// the ladder there matches its twelve cups.
TEST_F(QuibbetScene, StartsAtTheLastLevelEveryLaunchAndBuildsItsLadder) {
    // Saved before load, because the start level is chosen while the scene starts.
    GlobalData::setInt("current_level", 0);
    load(h);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 2);
    EXPECT_EQ(main->_level, 2);
    EXPECT_EQ(main->_mode, 2);
    EXPECT_EQ(courseCups().size(), 12u);
    ASSERT_EQ(Analytics::events().size(), 1u);
    EXPECT_EQ(Analytics::events()[0].kind, "level_started");
    // Twelve cups of 0.1: S = 1.2, ten steps "0".."9" half a unit apart, labelled "1X".."10X".
    Transform* items = main->levelRoot()->find("level_end/item_parent");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->children().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        Transform* step = items->children()[static_cast<std::size_t>(i)];
        EXPECT_EQ(step->gameObject().name(), std::to_string(i));
        EXPECT_NEAR(step->localPosition().y, 0.5f * static_cast<float>(i), 1e-5f);
        auto* item = step->gameObject().getComponent<BonusItem>();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->index, i);
        EXPECT_EQ(step->find("title")->gameObject().getComponent<RichTextMesh>()->text, std::to_string(i + 1) + "X");
        // Five materials repeat up the ladder: step 7 uses number 2.
        EXPECT_EQ(step->gameObject().getComponent<Renderer>()->sharedMaterial(), item->materials[static_cast<std::size_t>(i % 5)]);
    }
}

// Follows one cup from standing to stacked, and offers it again both during the move and after it.
TEST_F(QuibbetScene, ACaughtCupJoinsTheStackOnceAndPaysOneCoin) {
    load(h);
    GlobalData::setInt("coins", 0);
    SingleCup* cup = courseCups()[0];
    Transform* c0 = cup->transform().find("collider_0");
    Transform* c1 = cup->transform().find("collider_1");
    EXPECT_TRUE(c0->gameObject().activeSelf());
    EXPECT_FALSE(c1->gameObject().activeSelf());
    ASSERT_NE(cup->getComponent<RigidBody>(), nullptr);
    EXPECT_TRUE(cup->getComponent<RigidBody>()->isKinematic);
    cup->catchBy(*hopper);
    // These checks come before any time passes: the mode, colliders and body change within
    // catchBy, and only the joining waits for the move.
    EXPECT_EQ(cup->mode, SingleCup::CUPM_STACK);
    EXPECT_FALSE(c0->gameObject().activeSelf());
    EXPECT_TRUE(c1->gameObject().activeSelf());
    EXPECT_EQ(cup->getComponent<RigidBody>(), nullptr);
    // A second entry while it moves, and one after it joined, pay nothing more.
    cup->catchBy(*hopper);
    h.stepSeconds(0.2f);
    cup->catchBy(*hopper);
    h.stepSeconds(0.2f);
    EXPECT_EQ(cup->transform().parent(), hopper->cup_parent.get());
    EXPECT_EQ(hopper->cupCount(), 1);
    EXPECT_EQ(main->_addCoins, 1);
    EXPECT_EQ(GlobalData::intByKey("coins"), 1);
    // Once parented, the cup finds the hopper above it, which is how its own contacts are traced
    // to the hopper.
    EXPECT_EQ(cup->gameObject().getComponentInParent<FlipCup>(), hopper);
}

// Grows one stack cup by cup and checks the layout after each catch, so that every earlier cup is
// seen to move up.
TEST_F(QuibbetScene, StackLayoutHeightAndStepForOneToEightCups) {
    load(h);
    std::vector<SingleCup*> cups = courseCups();
    EXPECT_FLOAT_EQ(hopper->totalHeight(), 0.3f) << "an empty stack reads as the bare cup";
    EXPECT_EQ(ladderStep(hopper->totalHeight()), 0);
    // Indexed by n - 1. Three cups reach 0.2 + 0.3 = 0.5, exactly step 1, and eight reach 1.0,
    // exactly step 2, so these two rows also pin the float rounding at the step edges.
    const int steps[] = {0, 0, 1, 1, 1, 1, 1, 2};
    for (int n = 1; n <= 8; ++n) {
        // Only the new cup is caught here; the ones before it are already in the stack.
        stack(h, {cups[static_cast<std::size_t>(n - 1)]});
        const std::vector<Transform*>& laid = hopper->cup_parent->children();
        ASSERT_EQ(static_cast<int>(laid.size()), n);
        // The newest at zero, each earlier one a cup height higher, the first caught on top.
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(laid[static_cast<std::size_t>(i)]->localPosition().y, 0.1f * static_cast<float>(n - 1 - i), 1e-5f);
            EXPECT_NEAR(laid[static_cast<std::size_t>(i)]->localPosition().x, 0.0f, 1e-6f);
        }
        EXPECT_NEAR(hopper->totalHeight(), 0.1f * static_cast<float>(n - 1) + 0.3f, 1e-5f);
        EXPECT_EQ(ladderStep(hopper->totalHeight()), steps[n - 1]) << n << " cups";
    }
}

// Four cups put the top at 0.3 + 0.3 = 0.6, so int(1.2) lights index 1, the second step, and the
// bonus is 1 * 4 on top of the four coins already paid.
TEST_F(QuibbetScene, FourCupsLightTheSecondStepAndPayEightCoins) {
    load(h);
    GlobalData::setInt("coins", 0);
    std::vector<SingleCup*> cups = courseCups();
    stack(h, {cups[0], cups[1], cups[2], cups[3]});
    EXPECT_EQ(GlobalData::intByKey("coins"), 4);
    reachEnd(h);
    EXPECT_EQ(main->_litStep, 1);
    EXPECT_EQ(GlobalData::intByKey("coins"), 8) << "4 cups paid again times the step index";
    Transform* lit = main->levelRoot()->find("level_end/item_parent/1");
    ASSERT_NE(lit, nullptr);
    Actions* tween = lit->gameObject().getComponent<Actions>();
    ASSERT_NE(tween, nullptr);
    EXPECT_GT(lit->localScale().x, 1.1f + 1e-3f) << "the lit step ping-pongs";
    EXPECT_TRUE(main->levelRoot()->find("level_end/confetti")->gameObject().activeSelf());
    EXPECT_EQ(main->_mode, -3);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 3);
    // One event for the start and one for the finish; a repeated win would add a third.
    ASSERT_EQ(Analytics::events().size(), 2u);
    EXPECT_TRUE(Analytics::events()[1].won);
    // The reported score stays 0 although the level paid coins.
    EXPECT_EQ(Analytics::events()[1].score, 0);
}

// A bare hopper counts as 0.3 high: int(0.6) is step 0, and 0 * 0 leaves the five coins alone. The
// camera rise then lasts no time at all, yet its callback must still bring the win.
TEST_F(QuibbetScene, AnEmptyStackAtTheEndLightsTheFirstStepAndWinsWithoutExtraCoins) {
    load(h);
    GlobalData::setInt("coins", 5);
    reachEnd(h);
    EXPECT_EQ(main->_litStep, 0);
    EXPECT_EQ(GlobalData::intByKey("coins"), 5);
    EXPECT_EQ(main->_mode, -3);
}

// Covers both sides of the trigger's latch: a foreign collider must not set it, and the hopper
// must set it for good.
TEST_F(QuibbetScene, OnlyTheHoppingCupUsesUpTheEndTrigger) {
    load(h);
    EndTrigger* end = trigger();
    // A knocked-over cup drifting in first leaves the end armed.
    SingleCup* stray = courseCups().back();
    end->enter(*stray->transform().find("collider_0")->gameObject().getComponent<Collider>());
    EXPECT_FALSE(end->_hasEntered);
    h.stepSeconds(1.0f);
    // A second is well past the 0.2 s end move, yet the level is still in play.
    EXPECT_EQ(main->_mode, 2);
    reachEnd(h);
    EXPECT_TRUE(end->_hasEntered);
    EXPECT_EQ(main->_mode, -3);
    // Used once: a second entry starts no second end.
    int coins = GlobalData::intByKey("coins");
    end->enter(*hopper->getComponent<Collider>());
    // Time enough for a second ending to pay and win again, had one started.
    h.stepSeconds(3.0f);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 3);
    EXPECT_EQ(GlobalData::intByKey("coins"), coins);
}

// Restarts in the middle of the end move and checks that the old callbacks, which carry the
// earlier serial, leave the new level in play.
TEST_F(QuibbetScene, AnEndSequenceOfALevelLeftByRestartDoesNotWinTheNewOne) {
    load(h);
    reachEnd(h);
    ASSERT_EQ(main->_mode, -3);
    // The first win moved the saved level on to 3; setting it back makes the rebuild use level 2
    // again.
    GlobalData::setInt("current_level", 2);
    main->_mode = 1;
    h.step();
    // The rebuild destroyed the old hopper, so the pointer from load no longer holds.
    hopper = main->flipCup();
    trigger()->enter(*hopper->getComponent<Collider>());
    h.stepSeconds(0.1f);  // the end move is under way
    main->_mode = 1;      // restart from the settings panel
    // Longer than a whole ending, so an old callback that still counted would have won by now.
    h.stepSeconds(4.0f);
    EXPECT_EQ(main->_mode, 2);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 2);
}

// A scripted player. It taps when the cup rests, and in the air once a new hop from here would come down
// on the next cup (or into the end) while the current one falls short; it stops after `tapsAllowed` taps.
struct Player {
    Harness& g;
    Quibbet& m;
    float gravity = 9.81f;

    // Where the cup's underside would come down through height y with velocity v from p (z; < 0: never).
    float landingZ(Vector3 p, Vector3 v, float y) const {
        float disc = v.y * v.y + 2 * gravity * (p.y - y);
        // The height lies above the top of the arc, so it is never reached.
        if (disc < 0) return -1;
        // The larger root is the way down; the smaller one would be the pass on the way up.
        float t = (v.y + std::sqrt(disc)) / gravity;
        return p.z + v.z * t;
    }

    // Plays until the level leaves mode 2 or the time is up, deciding anew on each pass whether to
    // tap. Returns true only for a won level; running out of time gives false.
    bool play(int maxSeconds, int tapsAllowed = 1 << 30) {
        int taps = 0;
        for (int frame = 0; frame < maxSeconds * 60 && m._mode == 2; ++frame) {
            FlipCup* cup = m.flipCup();
            if (!cup) return false;
            Vector3 p = cup->transform().position();
            // A catch leaves the hopper one cup height above the caught cup, and the newest cup
            // stays at the bottom, so the underside is 0.1 lower for a stack of any size.
            if (cup->cupCount() > 0) p.y -= 0.1f;
            auto* body = cup->getComponent<RigidBody>();
            Vector3 v = body->velocity();
            // A running tween or a kinematic body means a catch or the ending is moving the cup,
            // and a tap then would not start a proper hop.
            bool moving = cup->getComponent<Actions>() != nullptr || body->isKinematic;
            float targetZ = -1, targetY = 0.45f;
            for (SingleCup* c : cup->transform().root()->gameObject().getComponentsInChildren<SingleCup>(false)) {
                // Takes the first standing cup that is not more than 0.25 behind; this relies on
                // the cups being listed in course order.
                if (c->mode != SingleCup::CUPM_NORMAL || c->transform().position().z < p.z - 0.25f) continue;
                targetZ = c->transform().position().z;
                break;
            }
            // No cup left ahead, so the player aims for the end trigger, at its own height.
            if (targetZ < 0) {
                Transform* end = m.levelRoot()->find("level_end/trigger");
                targetZ = end->position().z;
                targetY = 0.6f;
            }
            // Both tests are needed: vertical speed is also near zero at the top of a hop.
            bool resting = std::abs(v.y) < 0.05f && p.y < 0.05f;
            bool tap = false;
            if (!moving && taps < tapsAllowed) {
                if (resting) tap = true;
                else {
                    float now = landingZ(p, v, targetY);
                    float after = landingZ(p, cup->tap_speed, targetY);
                    // Taps as late as needed: for a target at z = 2 the current fall must end
                    // before 1.88 and a new hop must reach at least 1.97. An unreachable height
                    // gives -1, which counts as falling short for `now` and rules the tap out for
                    // `after`.
                    tap = now < targetZ - 0.12f && after >= targetZ - 0.03f;
                }
            }
            if (tap) {
                // Goes in as a screen press and not as a call of hop(), so the UI check in
                // FlipCup::update takes part.
                g.tap({270, 500});
                ++taps;
            } else {
                g.step();
            }
        }
        return m._mode == 3 || m._mode == -3;
    }
};

// Proves that each of the three levels can be finished with every cup caught, using nothing but
// taps.
TEST_F(QuibbetScene, EveryLevelIsPlayedToTheEndCatchingEveryCup) {
    for (int level = 0; level < 3; ++level) {
        // A fresh harness for each level, so events and scene state do not carry over.
        Harness g;
        ASSERT_TRUE(g.load("quibbet/scene"));
        auto* m = g.component<Quibbet>("Canvas");
        g.step();
        // Set after the first step, since the launch itself would overwrite it with the last
        // level.
        GlobalData::setInt("current_level", level);
        m->_mode = 1;
        g.step();
        ASSERT_EQ(m->_level, level);
        GlobalData::setInt("coins", 0);
        const int cups = static_cast<int>(m->levelRoot()->find("cups")->children().size());
        Player player{g, *m};
        EXPECT_TRUE(player.play(120)) << "level " << level << ": " << m->_addCoins << " of " << cups;
        // The player stops as soon as the mode leaves 2; this lets the win wait run out.
        g.stepSeconds(3.0f);
        EXPECT_EQ(m->_addCoins, cups) << "level " << level;
        const int k = ladderStep(m->flipCup()->totalHeight());
        EXPECT_EQ(m->_litStep, k);
        // One coin for each catch plus k for each at the end. Twelve cups of 0.1 reach 1.4, so k =
        // 2 and the total is 36.
        EXPECT_EQ(GlobalData::intByKey("coins"), (k + 1) * cups);
        EXPECT_EQ(m->_mode, -3);
        EXPECT_NE(g.find("Canvas/success"), nullptr);
        EXPECT_EQ(GlobalData::intByKey("current_level"), level + 1);
        ASSERT_FALSE(Analytics::events().empty());
        EXPECT_TRUE(Analytics::events().back().won);
    }
}

// There is no loss: a player who stops tapping leaves the level unfinished, on the course for good.
TEST_F(QuibbetScene, EveryLevelStopsUnfinishedWhenThePlayerStopsTapping) {
    for (int level = 0; level < 3; ++level) {
        Harness g;
        ASSERT_TRUE(g.load("quibbet/scene"));
        auto* m = g.component<Quibbet>("Canvas");
        g.step();
        GlobalData::setInt("current_level", level);
        m->_mode = 1;
        g.step();
        Player player{g, *m};
        // Two taps are enough for a first catch but not for the course, so play runs through its
        // 20 seconds and returns false.
        EXPECT_FALSE(player.play(20, 2));
        // Further idle time, in which neither a win nor any other ending may appear.
        g.stepSeconds(10.0f);
        EXPECT_EQ(m->_mode, 2) << "level " << level;
        EXPECT_GE(m->_addCoins, 1);
        EXPECT_EQ(GlobalData::intByKey("current_level"), level);
        EXPECT_EQ(g.find("Canvas/success"), nullptr);
        for (const auto& e : Analytics::events()) EXPECT_NE(e.kind, "level_finished");
    }
}

}  // namespace
