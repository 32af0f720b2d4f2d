/*
 * Checks the Actions tween component by starting runs in a test harness, stepping frames and
 * reading back transforms, material colours and event counts. Expected times rest on frames of
 * 1/60 s, so 30 steps are half a second. Many tests use a tween along x from 0 to 10, whose x
 * divided by 10 is the fraction done. The time scale is global state that several tests change, so
 * the fixture restores it. Later tests cover the Utils shortcuts, colour and alpha tweens, and
 * runs started by activation or at load.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/helpers/Utils.h"
#include "framework/ui/Actions.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// Counts finished events delivered through scene bindings.
class FinishCounter : public Behaviour {
public:
    // The two counters stay apart because each is bound to a different tween in the test scene:
    // one drops its listener after the first run, the other keeps it.
    int hits = 0;
    int everyRun = 0;
    void hit() { ++hits; }
    void hitEveryRun() { ++everyRun; }
};

class ActionsTest : public ::testing::Test {
protected:
    // Registration ties the names "hit" and "hitEveryRun" to methods, which the scene's bindings
    // need, so it has to come before a test loads a scene.
    void SetUp() override {
        registerType<FinishCounter>("FinishCounter")
            .method("hit", &FinishCounter::hit)
            .method("hitEveryRun", &FinishCounter::hitEveryRun);
    }
    // The scale outlives the harness. A test that ends with it at 0 would otherwise freeze the
    // scaled tweens of the next one.
    void TearDown() override { Time::setTimeScale(1); }

    // A MoveTo along x from 0 to 10 in local space.
    Actions* mover(float duration, float delay, int repeat) {
        // Movers share one name, so looking one up by name is only clear while a single mover is
        // alive.
        GameObject* g = h.scene().createObject("mover");
        auto* a = g->addComponent<Actions>();
        a->type = Actions::enType::MoveTo;
        a->moveFromPosition = {0, 0, 0};
        a->moveToPosition = {10, 0, 0};
        a->duration = duration;
        a->delay = delay;
        a->repeat = repeat;
        return a;
    }
    static float x(Actions* a) { return a->transform().localPosition().x; }

    engine::testing::Harness h;
};

}  // namespace

TEST_F(ActionsTest, DelayThenOnePassThenOneEvent) {
    Actions* a = mover(1, 0.5f, 1);
    // Starting off the path at -3 shows that the start pose is applied by runAction itself, before
    // the delay has passed.
    a->transform().setLocalPosition({-3, 0, 0});
    int events = 0;
    a->runAction(false, [&](Actions& done) {
        EXPECT_EQ(&done, a);
        ++events;
    });
    EXPECT_FLOAT_EQ(x(a), 0) << "start pose at once";
    // 29 frames are 0.48 s, just short of the 0.5 s delay.
    h.step(29);
    EXPECT_FLOAT_EQ(x(a), 0) << "still waiting";
    // 60 frames in total: 1 s less the 0.5 s delay leaves half of the 1 s pass, so x is near 5.
    // The tolerance of 0.5 is three frames of movement.
    h.step(31);
    EXPECT_NEAR(x(a), 5, 0.5f) << "half way about 1 s after the start";
    // The run is due to end at 1.5 s, frame 90. Frame 85 is still before it and frame 95 is past
    // it.
    h.step(25);
    EXPECT_EQ(events, 0);
    EXPECT_LT(x(a), 10);
    h.step(10);
    EXPECT_EQ(events, 1);
    EXPECT_FLOAT_EQ(x(a), 10);
    h.step(60);
    EXPECT_EQ(events, 1) << "the run is over";
    EXPECT_FLOAT_EQ(x(a), 10);
}

TEST_F(ActionsTest, RepeatedPassesFollowEachOtherWithoutDelay) {
    Actions* a = mover(0.25f, 0.5f, 3);
    int events = 0;
    int restarts = 0;
    float last = 0;
    a->runAction(false, [&](Actions&) { ++events; });
    for (int f = 0; f < 200; ++f) {
        h.step();
        // x only falls when a new pass jumps back to the start, so three passes show two falls.
        if (x(a) < last) ++restarts;
        last = x(a);
    }
    EXPECT_EQ(restarts, 2) << "three passes";
    EXPECT_EQ(events, 1) << "one event after the third";
    // Delay 0.5 s once, then three passes of 0.25 s: the last one ends near 1.25 s, not 2.25 s.
    Actions* b = mover(0.25f, 0.5f, 3);
    int done = 0;
    b->runAction(false, [&](Actions&) { ++done; });
    // 70 frames are 1.17 s and 82 are 1.37 s, which brackets the expected end at 1.25 s.
    h.step(70);
    EXPECT_EQ(done, 0);
    h.step(12);
    EXPECT_EQ(done, 1);
}

TEST_F(ActionsTest, EndlessRunsWaitBeforeEveryPassAndNeverFinish) {
    Actions* a = mover(0.25f, 0.25f, -1);
    int events = 0;
    a->runAction(false, [&](Actions&) { ++events; });
    int still = 0, passes = 0;
    float last = 0;
    // 300 frames are 5 s. A cycle is 0.25 s of waiting plus 0.25 s of moving, so about ten cycles
    // fit and about 150 frames stand still; the limits below leave slack for frame rounding.
    for (int f = 0; f < 300; ++f) {
        h.step();
        if (x(a) == last) ++still;
        if (x(a) < last) ++passes;
        last = x(a);
    }
    EXPECT_EQ(events, 0);
    EXPECT_GE(passes, 5);
    EXPECT_GT(still, 100) << "the delay is waited before every pass";
}

TEST_F(ActionsTest, RepeatZeroOnlyAppliesTheStartPose) {
    Actions* a = mover(0.25f, 0, 0);
    // Starting at 4 makes the jump to 0 visible; without it the test could not tell an applied
    // start pose from an untouched object.
    a->transform().setLocalPosition({4, 0, 0});
    int events = 0;
    a->runAction(false, [&](Actions&) { ++events; });
    EXPECT_FLOAT_EQ(x(a), 0);
    h.step(60);
    EXPECT_FLOAT_EQ(x(a), 0);
    EXPECT_EQ(events, 0);
}

TEST_F(ActionsTest, ReversedScaleGrowsFromTheEndValue) {
    GameObject* g = h.scene().createObject("grow");
    auto* a = g->addComponent<Actions>();
    a->type = Actions::enType::ScaleTo;
    a->scaleFrom = {1, 1, 1};
    a->scaleTo = {0, 0, 0};
    a->duration = 0.5f;
    // Reversed, the run goes from scaleTo to scaleFrom, here 0 to 1. 15 frames are half of the 0.5
    // s duration, and 35 are past its end.
    a->runAction(true);
    EXPECT_EQ(g->transform().localScale(), Vector3(0));
    h.step(15);
    EXPECT_NEAR(g->transform().localScale().x, 0.5f, 0.05f);
    h.step(20);
    EXPECT_EQ(g->transform().localScale(), Vector3(1));
}

TEST_F(ActionsTest, PingPongTurnsAtEachEndForEver) {
    Actions* a = mover(0.25f, 0, 1);
    int events = 0;
    a->reverseLoopAnimation(false);
    a->_action.addListener([&](Actions&) { ++events; });
    int atEnd = 0, atStart = 0;
    // 240 frames are 4 s, room for about 16 legs of 0.25 s. The exact comparisons also require
    // each counted leg to land on 10 or 0 in some frame instead of turning just short of it.
    for (int f = 0; f < 240; ++f) {
        h.step();
        if (x(a) == 10) ++atEnd;
        if (x(a) == 0) ++atStart;
    }
    EXPECT_GE(atEnd, 3);
    EXPECT_GE(atStart, 3);
}

TEST_F(ActionsTest, ArcOffsetLiftsTheMiddleAndLandsOnTheEnd) {
    Actions* a = mover(1, 0, 1);
    a->sinOffset = {0, 2, 0};
    // updateProperties poses the object at a fraction of the pass without starting a run. The arc
    // offset is full at 0.5, giving y = 2, and back to nothing at 1.
    a->updateProperties(0.5f);
    EXPECT_NEAR(a->transform().localPosition().y, 2, 1e-5f);
    EXPECT_NEAR(x(a), 5, 1e-5f);
    a->updateProperties(1);
    EXPECT_NEAR(a->transform().localPosition().y, 0, 1e-5f);
    EXPECT_FLOAT_EQ(x(a), 10);
}

TEST_F(ActionsTest, RotationHitsBothEnds) {
    GameObject* g = h.scene().createObject("turn");
    auto* a = g->addComponent<Actions>();
    a->type = Actions::enType::RotateTo;
    a->rotateFrom = {0, 0, 0};
    a->rotateTo = {0, 90, 0};
    a->updateProperties(1);
    EXPECT_NEAR(math::angle(g->transform().localRotation(), math::euler(0, 90, 0)), 0, 1e-3f);
    a->updateProperties(0.5f);
    EXPECT_NEAR(g->transform().localEulerAngles().y, 45, 1e-3f);
    a->useEulerAngle = true;
    a->rotateTo = {0, 270, 0};
    // Turning from 0 to 270 degrees the short way would go through -45, which reads as 315.
    // Interpolating the angles themselves gives 135.
    a->updateProperties(0.5f);
    EXPECT_NEAR(g->transform().localEulerAngles().y, 135, 1e-3f) << "Euler angles interpolate the long way";
}

TEST_F(ActionsTest, ZeroDurationGivesNoNaNAndEndsWhenTimeAdvances) {
    Actions* a = mover(0, 0, 1);
    a->sinOffset = {0, 1, 0};
    int events = 0;
    // With no time passing and no duration, elapsed time over duration would be 0 / 0. The pose
    // has to stay a number, and the run must wait for the first frame in which time moves.
    Time::setTimeScale(0);
    a->runAction(false, [&](Actions&) { ++events; });
    h.step(3);
    Vector3 p = a->transform().localPosition();
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z));
    EXPECT_EQ(events, 0) << "no time has passed";
    Time::setTimeScale(1);
    h.step();
    EXPECT_EQ(events, 1);
    EXPECT_FLOAT_EQ(x(a), 10);
}

TEST_F(ActionsTest, RealTimeRunsAdvanceUnderTimeScaleZero) {
    Actions* scaled = mover(0.25f, 0, 1);
    Actions* real = mover(0.25f, 0, 1);
    real->useRealTime = true;
    scaled->runAction();
    real->runAction();
    Time::setTimeScale(0);
    // 30 frames are 0.5 s of real time, twice the duration, while scaled time stands still.
    h.step(30);
    EXPECT_FLOAT_EQ(x(scaled), 0);
    EXPECT_FLOAT_EQ(x(real), 10);
}

TEST_F(ActionsTest, ARestartedRunDropsTheEarlierCallback) {
    Actions* a = mover(0.25f, 0, 1);
    int first = 0, second = 0;
    a->runAction(false, [&](Actions&) { ++first; });
    h.step(5);
    // The first run is at 0.08 s of 0.25 s here, so its callback has not fired yet and must be
    // gone when the second run ends.
    a->runAction(false, [&](Actions&) { ++second; });
    h.step(30);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// A listener that restarts its tween replaces the listeners while it runs; one that destroys the tween's
// object leaves nothing behind that is touched again.
TEST_F(ActionsTest, AFinishedListenerMayRestartOrDestroyItsTween) {
    for (bool once : {true, false}) {
        SCOPED_TRACE(once ? "callback once" : "callback every run");
        Actions* a = mover(0.25f, 0, 1);
        a->_callbackOnce = once;
        int forth = 0, back = 0;
        a->runAction(false, [&](Actions& self) {
            ++forth;
            // This replaces the callback that is being executed at this moment, so the tween must
            // not depend on its old listener list after calling out.
            self.runAction(true, [&](Actions& again) {
                ++back;
                destroyImmediate(&again.gameObject());
            });
        });
        // The forward run ends near frame 15 and the one back near frame 30. Frame 20 lies between
        // them and frame 40 is past both.
        h.step(20);
        ASSERT_EQ(forth, 1);
        ASSERT_EQ(back, 0);
        EXPECT_LT(x(a), 10.0f);  // on its way back
        h.step(20);
        EXPECT_EQ(forth, 1);
        EXPECT_EQ(back, 1);
        // The tween was destroyed in the inner callback, so its pointer may no longer be used and
        // the check goes by name.
        EXPECT_EQ(h.find("mover"), nullptr);
    }
}

TEST_F(ActionsTest, SceneBoundListenersFireOnceUnlessAskedForEveryRun) {
    ASSERT_TRUE(h.load("tests/framework_actions")) << h.loadError();
    auto* counter = h.component<FinishCounter>("listener");
    auto* once = h.component<Actions>("mover");
    auto* every = h.component<Actions>("mover_every_run");
    ASSERT_TRUE(counter && once && every);
    for (int run = 0; run < 3; ++run) {
        once->runAction();
        every->runAction();
        // Each run has to finish within these 40 frames; starting it again earlier would lose an
        // event and the count of three.
        h.step(40);
    }
    EXPECT_EQ(counter->hits, 1);
    EXPECT_EQ(counter->everyRun, 3);
}

TEST_F(ActionsTest, MoveFollowsItsTargetTransform) {
    ASSERT_TRUE(h.load("tests/framework_actions")) << h.loadError();
    auto* chase = h.component<Actions>("chaser");
    GameObject* target = h.find("target");
    chase->runAction();
    h.step(10);
    // Moved after the run has begun, so arriving here proves that the target is read during the
    // run and not just at its start.
    target->transform().setPosition({0, 0, 8});
    h.step(30);
    EXPECT_EQ(chase->transform().position(), Vector3(0, 0, 8));
}

TEST_F(ActionsTest, SiblingRunsGiveTheCallbackToTheLongest) {
    GameObject* g = h.scene().createObject("siblings");
    std::vector<Actions*> all;
    for (float d : {1.0f, 2.0f, 2.0f}) {
        auto* a = g->addComponent<Actions>();
        a->type = Actions::enType::ScaleTo;
        a->duration = d;
        all.push_back(a);
    }
    Actions* got = nullptr;
    all[0]->runAllSiblingActions(false, [&](Actions& a) { got = &a; }, 0.1f);
    for (auto* a : all) EXPECT_FLOAT_EQ(a->delay, 0.1f);
    h.step(150);
    // The second and third tweens tie at 2 s plus 0.1 s; the first of the tied ones gets the
    // callback.
    EXPECT_EQ(got, all[1]);

    all[0]->delay = 1.5f;
    all[1]->delay = 0;
    all[2]->delay = 0.2f;
    got = nullptr;
    // This variant leaves the delays as set. The totals are 1 + 1.5 = 2.5 s, 2 + 0 = 2 s and 2 +
    // 0.2 = 2.2 s, so the tween with the shortest duration ends last.
    all[0]->runAllSiblingActionsNoDelay(false, [&](Actions& a) { got = &a; });
    h.step(200);
    EXPECT_EQ(got, all[0]) << "1 + 1.5 s ends last";
}

TEST_F(ActionsTest, ShortcutReusesTheSceneTweenAndRemovesItAtTheEnd) {
    GameObject* g = h.scene().createObject("tip");
    g->transform().setPosition({1, 2, 3});
    auto* placed = g->addComponent<Actions>();
    placed->type = Actions::enType::MoveTo;
    placed->sinOffset = {0, 1, 0};
    h.step();
    int done = 0;
    Actions* a = Utils::MoveTo(g, 0.5f, {5, 2, 3}, true, [&](Actions& finished) {
        EXPECT_FALSE(finished.alive()) << "removed before the callback";
        ++done;
    });
    EXPECT_EQ(a, placed);
    EXPECT_EQ(a->moveFromPosition, Vector3(1, 2, 3));
    // 15 frames are half of the 0.5 s move, where the arc adds its full 1 to y = 2. A straight
    // path would stay at 2, so 2.5 tells them apart.
    h.step(15);
    EXPECT_GT(g->transform().position().y, 2.5f) << "the reused component keeps its arc";
    h.step(30);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(g->getComponent<Actions>(), nullptr);
    EXPECT_LT(glm::distance(g->transform().position(), Vector3(5, 2, 3)), 1e-5f);
}

TEST_F(ActionsTest, ShortcutsStartFromTheCurrentPose) {
    GameObject* g = h.scene().createObject("thing");
    g->transform().setLocalScale({2, 2, 2});
    g->transform().setLocalEulerAngles({0, 30, 0});
    int done = 0;
    Utils::ScaleTo(g, 0.25f, {4, 4, 4}, true, [&](Actions&) { ++done; });
    Utils::RotateTo(g, 0.25f, {0, 60, 0}, false, [&](Actions&) { ++done; }, 0.1f);
    // Finds the tween that the shortcut has just set up, so its start angle and delay can be read
    // before it is removed.
    auto* rot = Utils::addOrGetActionsComponentByType(g, Actions::enType::RotateTo);
    EXPECT_NEAR(rot->rotateFrom.y, 30, 1e-3f);
    EXPECT_FLOAT_EQ(rot->delay, 0.1f);
    h.step(40);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(g->transform().localScale(), Vector3(4));
    EXPECT_NEAR(g->transform().localEulerAngles().y, 60, 1e-3f);
    EXPECT_TRUE(g->getComponents<Actions>().empty());
}

TEST_F(ActionsTest, ColourTweensDriveRendererMaterialsOwnCopiesUnlessShared) {
    auto shared = std::make_shared<Material>();
    shared->setColor({1, 0, 0, 1});
    GameObject* g = h.scene().createObject("painted");
    GameObject* child = h.scene().createObject("child", &g->transform());
    for (GameObject* o : {g, child}) o->addComponent<MeshRenderer>()->sharedMaterials = {shared};
    auto* a = g->addComponent<Actions>();
    a->type = Actions::enType::ColorTo;
    a->colorFrom = {1, 0, 0, 1};
    a->colorTo = {0, 0, 1, 1};
    a->updateProperties(0.5f);
    // Before init no renderer has been collected, so the call above had no colour to write.
    ASSERT_EQ(a->_colorableControls.size(), 0u) << "collected at initialisation";
    a->init();
    ASSERT_EQ(a->_colorableControls.size(), 2u) << "the object and its active child";
    a->updateProperties(0.5f);
    EXPECT_EQ(shared->color(), Color(1, 0, 0, 1)) << "per-object copies are coloured";
    // Half way from red to blue. Reading through sharedMaterial gives the renderer's own copy,
    // which replaced the common material.
    EXPECT_EQ(g->getComponent<MeshRenderer>()->sharedMaterial()->color(), Color(0.5f, 0, 0.5f, 1));

    GameObject* s = h.scene().createObject("shared_painted");
    GameObject* hidden = h.scene().createObject("hidden", &s->transform());
    hidden->addComponent<MeshRenderer>()->sharedMaterials = {std::make_shared<Material>()};
    hidden->setActive(false);
    s->addComponent<MeshRenderer>()->sharedMaterials = {shared};
    auto* b = s->addComponent<Actions>();
    b->type = Actions::enType::ColorTo;
    b->useSharedMaterial = true;
    b->colorTo = {0, 1, 0, 1};
    // The start colour is now the one collected from the material, red here, and not colorFrom.
    b->useOriginalColor = true;
    b->init();
    EXPECT_EQ(b->_colorableControls.size(), 1u) << "inactive children are left out";
    b->updateProperties(1);
    EXPECT_EQ(shared->color(), Color(0, 1, 0, 1));
    b->setChildrenColorByOriginalColor(true, 1);
    EXPECT_EQ(shared->color(), Color(1, 0, 0, 1)) << "reversed: back to the collected colour";
}

TEST_F(ActionsTest, AlphaTweenScalesTheCollectedAlpha) {
    auto m = std::make_shared<Material>();
    m->setColor({0.2f, 0.4f, 0.6f, 0.5f});
    GameObject* g = h.scene().createObject("fade");
    g->addComponent<MeshRenderer>()->sharedMaterials = {m};
    g->addComponent<Actions>();
    int done = 0;
    // The two values are factors on the collected alpha of 0.5: 0 gives 0, and 1 gives 0.5 again,
    // with red, green and blue unchanged.
    Utils::AlphaTo(g, 0.25f, 0, 1, [&](Actions&) { ++done; });
    EXPECT_FLOAT_EQ(m->color().a, 0.5f) << "the shared material is left alone";
    // Fetched after the tween has started, because starting it gives the renderer a copy; a
    // pointer taken earlier would be the untouched original.
    auto mine = g->getComponent<MeshRenderer>()->sharedMaterial();
    EXPECT_FLOAT_EQ(mine->color().a, 0) << "start pose at once";
    h.step(30);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(mine->color(), Color(0.2f, 0.4f, 0.6f, 0.5f));
}

TEST_F(ActionsTest, ColourTweenWithNothingToColourStillFinishes) {
    GameObject* g = h.scene().createObject("bare");
    auto* a = g->addComponent<Actions>();
    a->type = Actions::enType::AlphaTo;
    a->duration = 0.1f;
    int done = 0;
    a->runAction(false, [&](Actions&) { ++done; });
    // 10 frames are 0.17 s against 0.1 s: the end depends on time, not on having something to
    // colour.
    h.step(10);
    EXPECT_EQ(done, 1);
}

// runWhenEnable: every activation starts a run from its start pose; with reverseLoop it ping-pongs.
TEST_F(ActionsTest, RunWhenEnableStartsOnEveryActivation) {
    GameObject* g = h.scene().createObject("mover");
    // Switched off before the component is added, so runWhenEnable cannot start a run until the
    // test activates the object.
    g->setActive(false);
    auto* a = g->addComponent<Actions>();
    a->type = Actions::enType::MoveTo;
    a->moveToPosition = {10, 0, 0};
    a->duration = 0.5f;
    a->runWhenEnable = true;
    h.step(40);
    EXPECT_FLOAT_EQ(x(a), 0) << "nothing runs while inactive";
    g->setActive(true);
    h.stepSeconds(0.25f);
    EXPECT_NEAR(x(a), 5, 0.5f);
    h.stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(x(a), 10);
    g->setActive(false);
    g->setActive(true);
    EXPECT_FLOAT_EQ(x(a), 0) << "a new run from the start pose";

    a->reverseLoop = true;
    g->setActive(false);
    g->setActive(true);
    int atEnd = 0, atStart = 0;
    // 150 frames are 2.5 s, five legs of 0.5 s. The end is due at 0.5, 1.5 and 2.5 s and the start
    // at 1 and 2 s.
    for (int f = 0; f < 150; ++f) {
        h.step();
        atEnd += x(a) == 10;
        atStart += x(a) == 0;
    }
    EXPECT_GE(atEnd, 2);
    EXPECT_GE(atStart, 2);
}

// A reverse loop asked for at load waits reverseLoopDelay, then runs forward, back, forward...
TEST_F(ActionsTest, ReverseLoopFromLoadWaitsItsDelayThenTurnsAtEachEnd) {
    Actions* a = mover(0.25f, 0, 1);
    a->_runAfterLoad = true;
    a->reverseLoop = true;
    a->reverseLoopDelay = 0.5f;
    float firstMove = -1, firstEnd = -1, backAtStart = -1;
    for (int f = 1; f <= 90; ++f) {
        h.step();
        const float t = static_cast<float>(f) / 60.0f;
        if (firstMove < 0 && x(a) > 0) firstMove = t;
        if (firstEnd < 0 && x(a) == 10) firstEnd = t;
        // x is also 0 during the delay, so a return to the start counts only once the end has been
        // reached.
        if (firstEnd > 0 && backAtStart < 0 && x(a) == 0) backAtStart = t;
    }
    EXPECT_GE(firstMove, 0.5f) << "nothing moves during the delay";
    EXPECT_NEAR(firstEnd, 0.75f, 0.05f);
    EXPECT_NEAR(backAtStart, 1.0f, 0.06f) << "then straight back, with no second delay";
}

// A move with a look-at target faces it all the way.
TEST_F(ActionsTest, MoveWithALookAtTargetFacesIt) {
    GameObject* target = h.scene().createObject("target");
    target->transform().setPosition({5, 0, 5});
    Actions* a = mover(1, 0, 1);
    a->lookAtTarget = Ref<Transform>(&target->transform());
    a->runAction();
    for (int f = 0; f < 60; f += 15) {
        // Sampled after 15, 30, 45 and 60 frames. The direction swings from one diagonal through
        // +z to the other, so a single turn at the start would not pass.
        h.step(15);
        const Vector3 want = math::normalized(target->transform().position() - a->transform().position());
        // Turned toward it in each frame before that frame's step: within a degree or two.
        EXPECT_GT(glm::dot(a->transform().forward(), want), 0.999f) << f;
    }
}

// A real-time tween counts its delay in real time too: under a time scale of 0 it starts after the delay.
TEST_F(ActionsTest, RealTimeDelaysPassUnderTimeScaleZero) {
    Actions* scaled = mover(0.25f, 0.5f, 1);
    Actions* real = mover(0.25f, 0.5f, 1);
    real->useRealTime = true;
    scaled->runAction();
    real->runAction();
    Time::setTimeScale(0);
    h.stepSeconds(0.4f);
    EXPECT_FLOAT_EQ(x(real), 0) << "still waiting";
    // 0.9 s in total, past the 0.5 s delay plus the 0.25 s move.
    h.stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(x(real), 10);
    EXPECT_FLOAT_EQ(x(scaled), 0);
    EXPECT_FLOAT_EQ(scaled->_waitTime, 0.5f) << "a scaled delay does not pass";
}
