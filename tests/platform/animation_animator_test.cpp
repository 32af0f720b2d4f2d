/*
 * Drives an Animator through small state machines written as JSON and checks which state it is in
 * and how far that state has played. Most tests set parameters, call update with a chosen step in
 * seconds, and read the state info back; a few let the harness run frames instead. Time is
 * reported normalized, so 1 is one full pass of the state, and it goes on counting past 1 in
 * loops. An update takes at most one transition in these tests, so a chain of states needs one
 * call for each hop. The last tests use controller files from the assets folder and a scene loaded
 * from text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/animation/Animator.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// idle <-> run on "speed"; idle -> jump on trigger "jump"; jump -> fall at its end; fall -> idle when
// grounded; attack -> idle at 0.75 with a 0.25 s cross-fade; blink (looping) -> idle at 0.5 of a loop when
// "state" is 3; any state -> die on state 13, -> attack on 18, -> blink (self allowed) above 100.
const char* kLocomotion = R"({
  "parameters": [
    {"name": "state", "type": "int", "default": 0},
    {"name": "speed", "type": "float"},
    {"name": "grounded", "type": "bool", "default": true},
    {"name": "jump", "type": "trigger"}
  ],
  "defaultState": "idle",
  "states": [
    {"name": "idle", "length": 2, "transitions": [
      {"to": "run", "conditions": [{"parameter": "speed", "mode": "greater", "value": 0.5}]},
      {"to": "jump", "conditions": [{"parameter": "jump"}]}]},
    {"name": "run", "length": 0.5, "speed": 2, "transitions": [
      {"to": "idle", "conditions": [{"parameter": "speed", "mode": "less", "value": 0.5}]}]},
    {"name": "jump", "length": 1, "loop": false, "transitions": [{"to": "fall", "exitTime": 1}]},
    {"name": "fall", "length": 1, "transitions": [
      {"to": "idle", "conditions": [{"parameter": "grounded", "mode": "true"}]}]},
    {"name": "attack", "length": 1, "loop": false, "transitions": [
      {"to": "idle", "exitTime": 0.75, "duration": 0.25}]},
    {"name": "blink", "length": 1, "transitions": [
      {"to": "idle", "exitTime": 0.5, "conditions": [{"parameter": "state", "mode": "equals", "value": 3}]}]},
    {"name": "die", "length": 1.5, "loop": false}
  ],
  "anyState": [
    {"to": "die", "conditions": [{"parameter": "state", "mode": "equals", "value": 13}]},
    {"to": "attack", "conditions": [{"parameter": "state", "mode": "equals", "value": 18}]},
    {"to": "blink", "conditions": [{"parameter": "state", "mode": "greater", "value": 100}], "canTransitionToSelf": true}
  ]
})";

class AnimatorTest : public ::testing::Test {
protected:
    // No update runs here, so a test can look at the animator before its first step. Each test
    // gets a fresh harness, animator and parsed controller.
    void SetUp() override {
        GameObject* g = h.scene().createObject("hero");
        anim = g->addComponent<Animator>();
        anim->controller = AnimatorController::parse(kLocomotion, "locomotion.json");
    }
    std::string state() const { return anim->getCurrentAnimatorStateInfo(0).name; }
    // Normalized time, not seconds: 0.6 s into the 1.5 s state "die" reads 0.4.
    float time() const { return anim->getCurrentAnimatorStateInfo(0).normalizedTime; }

    engine::testing::Harness h;
    Animator* anim = nullptr;
};

}  // namespace

TEST_F(AnimatorTest, StartsInTheDefaultStateWithDefaultParameters) {
    EXPECT_EQ(state(), "idle");
    EXPECT_EQ(time(), 0.0f);
    EXPECT_TRUE(anim->getBool("grounded"));
    EXPECT_EQ(anim->getInteger("state"), 0);
    EXPECT_FALSE(anim->isInTransition(0));
}

TEST_F(AnimatorTest, AnyStateIntTransitionFiresOnceAndDoesNotRestartItself) {
    // With "state" still 0 none of the any-state conditions holds, so this step leaves the
    // animator in idle and the next one shows the change.
    anim->update(0.1f);
    anim->setInteger("state", 13);
    anim->update(0.1f);
    EXPECT_EQ(state(), "die");
    EXPECT_EQ(time(), 0.0f);  // the destination starts at its offset
    anim->update(0.3f);
    // The condition state == 13 holds on both of these steps. If die could enter itself, its time
    // would be back at 0; instead 0.3 + 0.3 = 0.6 s of 1.5 s gives 0.4.
    anim->update(0.3f);
    EXPECT_EQ(state(), "die");
    EXPECT_NEAR(time(), 0.4f, 1e-6f);  // still true, but no transition to self
}

TEST_F(AnimatorTest, AnyStateTransitionToSelfRestartsWhenAllowed) {
    anim->setInteger("state", 101);
    anim->update(0.1f);
    EXPECT_EQ(state(), "blink");
    // Plain playback would give 0.25 here. The condition 101 > 100 still holds, so the transition
    // is taken once more and the time returns to 0.
    anim->update(0.25f);
    EXPECT_EQ(state(), "blink");
    EXPECT_EQ(time(), 0.0f);  // taken again from blink itself
}

TEST_F(AnimatorTest, AnyStateTransitionsComeBeforeTheStatesOwn) {
    // Speed 1 also satisfies idle's own transition to run, so both are possible in the same step
    // and the order of testing decides.
    anim->setFloat("speed", 1);
    anim->setInteger("state", 18);
    anim->update(0.1f);
    EXPECT_EQ(state(), "attack");
}

TEST_F(AnimatorTest, ConditionModesCompareAsWritten) {
    struct Case {
        const char* type;
        const char* mode;
        const char* value;  // JSON text of the condition value, or "" for none
        int setInt;
        float setFloat;
        bool setBool;
        bool taken;
    };
    // Greater and less are strict, so a value equal to the threshold does not pass. The 2147483647
    // rows need a comparison as integers: as floats, 2147483646 and 2147483647 round to the same
    // number and the second row would pass wrongly.
    const Case cases[] = {
        {"int", "equals", "5", 5, 0, false, true},
        {"int", "equals", "5", 4, 0, false, false},
        {"int", "notEquals", "5", 4, 0, false, true},
        {"int", "notEquals", "5", 5, 0, false, false},
        {"int", "greater", "5", 6, 0, false, true},
        {"int", "greater", "5", 5, 0, false, false},
        {"int", "less", "5", 4, 0, false, true},
        {"int", "less", "5", 5, 0, false, false},
        {"int", "equals", "2147483647", 2147483647, 0, false, true},
        {"int", "equals", "2147483647", 2147483646, 0, false, false},
        {"float", "greater", "0.5", 0, 0.51f, false, true},
        {"float", "greater", "0.5", 0, 0.5f, false, false},
        {"float", "less", "0.5", 0, 0.49f, false, true},
        {"float", "less", "0.5", 0, 0.5f, false, false},
        {"bool", "true", "", 0, 0, true, true},
        {"bool", "true", "", 0, 0, false, false},
        {"bool", "false", "", 0, 0, false, true},
        {"bool", "false", "", 0, 0, true, false},
    };
    for (const auto& c : cases) {
        // The value key is left out for bool rows, because the parser refuses a value on a bool
        // condition.
        std::string cond = std::string(R"({"parameter": "p", "mode": ")") + c.mode + "\"" +
                           (*c.value ? std::string(", \"value\": ") + c.value : std::string()) + "}";
        std::string text = std::string(R"({"parameters": [{"name": "p", "type": ")") + c.type +
                           R"("}], "states": [{"name": "a"}, {"name": "b"}], "anyState": [{"to": "b", "conditions": [)" +
                           cond + "]}]}";
        SCOPED_TRACE(text);
        // A newly parsed controller puts the animator back in "a", the first state, since no
        // default is named. Without it, a row that was taken would leave "b" current for the next
        // row.
        anim->controller = AnimatorController::parse(text, "cond.json");
        // Just the setter that matches the parameter's type is called; a setter of the wrong type
        // changes nothing and logs.
        if (std::string(c.type) == "int") anim->setInteger("p", c.setInt);
        if (std::string(c.type) == "float") anim->setFloat("p", c.setFloat);
        if (std::string(c.type) == "bool") anim->setBool("p", c.setBool);
        anim->update(0.01f);
        EXPECT_EQ(state(), c.taken ? "b" : "a");
    }
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatTestsIt) {
    // Setting the trigger does not move the state by itself; the update that follows tests it,
    // takes idle -> jump and clears it.
    anim->setTrigger("jump");
    anim->update(0.1f);
    EXPECT_EQ(state(), "jump");
    anim->update(1.0f);  // jump ends: exit time 1 -> fall
    EXPECT_EQ(state(), "fall");
    // grounded was true already when jump ended, yet fall was still entered: its own transition is
    // tested on the update after that.
    anim->update(0.1f);  // grounded -> idle
    EXPECT_EQ(state(), "idle");
    anim->update(0.1f);
    EXPECT_EQ(state(), "idle");  // the trigger was used up by the first jump
}

TEST_F(AnimatorTest, TriggerWaitsInAStateThatDoesNotTestIt) {
    anim->setFloat("speed", 1);
    anim->update(0.1f);
    ASSERT_EQ(state(), "run");
    // run has no transition that tests "jump", so the trigger stays set through the steps spent
    // there.
    anim->setTrigger("jump");
    anim->update(0.1f);
    EXPECT_EQ(state(), "run");
    anim->setFloat("speed", 0);
    // This update is used up by run -> idle. The waiting trigger is seen on the next one, when
    // idle's transitions are tested.
    anim->update(0.1f);
    EXPECT_EQ(state(), "idle");
    anim->update(0.1f);
    EXPECT_EQ(state(), "jump");  // still set when idle can use it
}

TEST_F(AnimatorTest, ResetTriggerClearsIt) {
    anim->setTrigger("jump");
    anim->resetTrigger("jump");
    anim->update(0.1f);
    EXPECT_EQ(state(), "idle");
}

TEST_F(AnimatorTest, ExitTimeOfANonLoopingStateIsReachedAtThatTime) {
    anim->play("jump", 0, 0);
    anim->setBool("grounded", false);
    // The steps 0.5, 0.375 and 0.125 are exact in binary, so they add up to exactly 1 and the
    // times can be compared for equality.
    anim->update(0.5f);
    anim->update(0.375f);
    EXPECT_EQ(state(), "jump");
    EXPECT_EQ(time(), 0.875f);
    anim->update(0.125f);
    EXPECT_EQ(state(), "fall");
    EXPECT_EQ(time(), 0.0f);
}

TEST_F(AnimatorTest, ExitTimeBelowOneIsReachedInEveryLoop) {
    struct Case {
        float from, step;
        bool taken;
    };
    // blink: exit time 0.5 of each loop, condition state == 3.
    const Case cases[] = {
        {0.2f, 0.1f, false},  // 0.3: before the exit time
        {0.2f, 0.3f, true},   // 0.5: reached
        {0.7f, 0.1f, true},   // 0.8: past it within this loop
        {1.2f, 0.1f, false},  // 1.3: a new loop, before its exit time
        {0.8f, 0.4f, false},  // 1.2: 1.5 not reached yet
        {0.4f, 0.8f, true},   // 1.2: 0.5 passed during the step
        {2.6f, 0.1f, true},   // 2.7: third loop, past its exit time
    };
    // blink lasts 1 s at speed 1, so a step in seconds is also the change in normalized time. The
    // transition is taken when the position within the current loop is at or past 0.5, or when the
    // step passed such a point. From 0.8 to 1.2 neither is true: 0.5 was behind before the step
    // and 1.5 is still ahead.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " + " << c.step);
        anim->setInteger("state", 3);
        // An explicit start time places blink anew for each row, even if the row before ended in
        // idle.
        anim->play("blink", 0, c.from);
        anim->update(c.step);
        EXPECT_EQ(state(), c.taken ? "idle" : "blink");
    }
}

// A looping move with exit time 1 waits for the end of the loop it is in, however many it has played, so
// a caller that asks for the next move mid-loop can wait out the rest of that loop.
TEST(AnimatorExitTime, ExitTimeOneOfALoopIsTheEndOfEveryLoop) {
    engine::testing::Harness h;
    Animator* a = h.scene().createObject("dancer")->addComponent<Animator>();
    a->controller = AnimatorController::parse(R"({"parameters": [{"name": "state", "type": "int"}],
      "states": [{"name": "1", "length": 2, "transitions": [{"to": "2", "exitTime": 1,
                   "conditions": [{"parameter": "state", "mode": "equals", "value": 2}]}]},
                 {"name": "2", "length": 2}]})", "moves.json");
    struct Case {
        float from, step;  // normalized time, seconds
        bool taken;
    };
    // The state lasts 2 s, so a step counts half: 0.9 + 0.2 / 2 = 1.0. A position within a loop
    // stays below 1, so this exit can be noticed just by a step that reaches or passes a whole
    // number. That is why 2.55 waits for 3, and why standing at 0 with a zero step does not count.
    const Case cases[] = {
        {0.2f, 1.0f, false},   // 0.7
        {0.9f, 0.1f, false},   // 0.95
        {0.9f, 0.2f, true},    // 1.0: the first loop ends
        {0.95f, 0.3f, true},   // 1.1: passed during the step
        {2.3f, 0.5f, false},   // 2.55: a later loop runs to its end first
        {3.2f, 1.0f, false},   // 3.7
        {3.9f, 0.4f, true},    // 4.1
        {0.0f, 0.0f, false},   // a zero step at the start of a loop is no end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " + " << c.step << " s");
        a->setInteger("state", 2);
        a->play("1", 0, c.from);
        a->update(c.step);
        AnimatorStateInfo info = a->getCurrentAnimatorStateInfo(0);
        EXPECT_EQ(info.name, c.taken ? "2" : "1");
        if (c.taken) {
            EXPECT_EQ(info.normalizedTime, 0.0f);
        }
    }
    // Asked for mid-loop, the next move starts when the clip's remaining seconds have passed.
    a->setInteger("state", 0);
    // 1.535 is 0.535 of the second loop, and 0.535 * 2 s = 1.07 s.
    a->play("1", 0, 1.535f);  // 1.07 s into the second loop
    a->setInteger("state", 2);
    float waited = 0;
    // The limit of 5 s ends the loop if the transition never comes, so the test fails instead of
    // hanging.
    while (a->getCurrentAnimatorStateInfo(0).isName("1") && waited < 5) {
        a->update(1.0f / 60);
        waited += 1.0f / 60;
    }
    // 0.93 s of the loop remain. The end is noticed on the first frame at or after it, which may
    // be up to one frame late; the small extra term covers rounding.
    EXPECT_NEAR(waited, 2.0f - 1.07f, 1.0f / 60 + 1e-4f);
}

TEST_F(AnimatorTest, ExitTimeTransitionWaitsForItsConditions) {
    anim->play("blink", 0, 0.6f);
    anim->update(0.1f);
    EXPECT_EQ(state(), "blink");  // past the exit time, but state != 3
    anim->setInteger("state", 3);
    // The position is now 0.8, and the exit time 0.5 was passed two updates ago. It still counts
    // within this loop, so the transition follows as soon as the condition holds.
    anim->update(0.1f);
    EXPECT_EQ(state(), "idle");
}

TEST_F(AnimatorTest, CrossFadeKeepsTheSourceCurrentUntilItEnds) {
    anim->play("attack", 0, 0);
    // The step reaches the exit time exactly and starts the fade. None of it is credited to idle,
    // which begins at 0.
    anim->update(0.75f);
    EXPECT_TRUE(anim->isInTransition(0));
    EXPECT_EQ(state(), "attack");
    EXPECT_NEAR(time(), 0.75f, 1e-6f);
    EXPECT_EQ(anim->getNextAnimatorStateInfo(0).name, "idle");
    EXPECT_EQ(anim->getNextAnimatorStateInfo(0).normalizedTime, 0.0f);
    // Both states advance during the fade, each by its own length: attack gains 0.125 / 1 and idle
    // 0.125 / 2 = 0.0625.
    anim->update(0.125f);
    EXPECT_TRUE(anim->isInTransition(0));
    EXPECT_NEAR(time(), 0.875f, 1e-6f);
    EXPECT_NEAR(anim->getNextAnimatorStateInfo(0).normalizedTime, 0.0625f, 1e-6f);
    // The fade has now lasted its 0.25 s, so idle becomes the current state and keeps the time it
    // gathered. The next state is empty again.
    anim->update(0.125f);
    EXPECT_FALSE(anim->isInTransition(0));
    EXPECT_EQ(state(), "idle");
    EXPECT_NEAR(time(), 0.125f, 1e-6f);  // idle ran 0.25 s of its 2 s during the fade
    EXPECT_EQ(anim->getNextAnimatorStateInfo(0).name, "");
}

TEST_F(AnimatorTest, PlayTakesEffectAtOnce) {
    // No update follows, so the state info must already show the new state. Its length is the 0.5
    // s written in the controller, not shortened by the state's speed of 2.
    anim->play("run", 0, 0.25f);
    AnimatorStateInfo info = anim->getCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.isName("run"));
    EXPECT_FALSE(info.isName("idle"));
    EXPECT_EQ(info.shortNameHash, Animator::stringToHash("run"));
    EXPECT_EQ(info.normalizedTime, 0.25f);
    EXPECT_EQ(info.length, 0.5f);
    EXPECT_EQ(info.speed, 2.0f);
    EXPECT_TRUE(info.loop);
}

TEST_F(AnimatorTest, PlayDropsARunningTransitionAndKeepsTimeOnlyWhenAsked) {
    anim->play("attack", 0, 0.75f);
    // A zero step is enough to start the fade, because attack already stands at its exit time of
    // 0.75.
    anim->update(0);
    ASSERT_TRUE(anim->isInTransition(0));
    anim->play("die", 0, 0.5f);
    EXPECT_FALSE(anim->isInTransition(0));
    EXPECT_EQ(state(), "die");
    // Without a time argument, playing the current state does not restart it. A caller that wants
    // a restart has to pass the time, as in play("die", 0, 0).
    anim->play("die");  // already current: the time stays
    EXPECT_EQ(time(), 0.5f);
    anim->play(Animator::stringToHash("jump"));  // another state: from the start
    EXPECT_EQ(state(), "jump");
    EXPECT_EQ(time(), 0.0f);
}

TEST_F(AnimatorTest, ZeroStepAppliesTransitionsWithoutMovingTime) {
    anim->play("run", 0, 0.5f);
    // The parameter "speed" has no default in the file and so is 0, which satisfies run -> idle at
    // once.
    anim->update(0);
    EXPECT_EQ(state(), "idle");  // speed 0 < 0.5
    EXPECT_EQ(time(), 0.0f);
    // die has no transitions of its own and no any-state condition holds, so a zero step must
    // leave its time exactly as given.
    anim->play("die", 0, 0.3f);
    anim->update(0);
    EXPECT_EQ(state(), "die");
    EXPECT_EQ(time(), 0.3f);
}

TEST_F(AnimatorTest, NormalizedTimeScalesWithAnimatorAndStateSpeed) {
    anim->play("run", 0, 0);
    // Three speeds meet here: this parameter just keeps run from leaving to idle, while the
    // animator's speed and the state's speed scale time.
    anim->setFloat("speed", 1);
    anim->speed = 0.5f;
    anim->update(0.1f);  // 0.1 s * 0.5 * state speed 2 / 0.5 s
    EXPECT_NEAR(time(), 0.2f, 1e-6f);
    anim->speed = 2;
    // 0.5 s * 2 * 2 / 0.5 s = 4 passes, added to 0.2. Whole loops stay in the normalized time,
    // which is not wrapped back below 1.
    anim->update(0.5f);  // + 4 loops
    EXPECT_NEAR(time(), 4.2f, 1e-5f);
    EXPECT_EQ(anim->getCurrentAnimatorStateInfo(0).speedMultiplier, 2.0f);
    anim->speed = 0;
    anim->update(1);
    EXPECT_NEAR(time(), 4.2f, 1e-5f);
}

TEST_F(AnimatorTest, NonFiniteStepsAndTimesAreIgnored) {
    anim->update(0.5f);
    // Adding NaN to the time would make it NaN for good, so such a step has to be dropped before
    // it is added. The same goes for a step made infinite by the speed.
    anim->update(std::numeric_limits<float>::quiet_NaN());
    anim->speed = std::numeric_limits<float>::infinity();
    anim->update(0.1f);
    EXPECT_NEAR(time(), 0.25f, 1e-6f);
    // A start time that is not finite is replaced by 0, and the state itself is still entered.
    anim->play("die", 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(time(), 0.0f);
}

TEST_F(AnimatorTest, FrameUpdateAdvancesByScaledDeltaTimeOnlyWhileEnabled) {
    // These steps go through the frame loop and not through a direct update call: 60 frames are 1
    // s, half of idle's 2 s.
    h.step(60);  // 1 s
    EXPECT_NEAR(time(), 0.5f, 1e-4f);
    anim->setEnabled(false);
    // The frames spent disabled are not caught up later; time goes on from 0.5.
    h.step(30);
    EXPECT_NEAR(time(), 0.5f, 1e-4f);
    anim->setEnabled(true);
    anim->speed = 2;
    h.step(30);  // 0.5 s at double speed
    EXPECT_NEAR(time(), 1.0f, 1e-4f);
}

TEST_F(AnimatorTest, DisablingKeepsStateUnlessAskedToReset) {
    anim->setInteger("state", 13);
    anim->update(0.1f);
    anim->setEnabled(false);
    anim->setEnabled(true);
    EXPECT_EQ(state(), "die");
    EXPECT_EQ(anim->getInteger("state"), 13);

    // With the flag off, turning the component off and on resets the parameters along with the
    // state. If 13 stayed in "state", the next update would send the animator straight back to
    // die.
    anim->keepAnimatorStateOnDisable = false;
    anim->setEnabled(false);
    anim->setEnabled(true);
    EXPECT_EQ(state(), "idle");
    EXPECT_EQ(anim->getInteger("state"), 0);
}

TEST_F(AnimatorTest, UnknownNamesAndWrongTypesLogOnceAndChangeNothing) {
    Log::clear();
    // Two setter calls and a getter call use the unknown name, yet just one line may appear, so
    // that a call made each frame cannot flood the log.
    anim->setInteger("nope", 3);
    anim->setInteger("nope", 4);
    EXPECT_EQ(anim->getInteger("nope"), 0);
    // The parameter's type is checked before the write: the int stays 0 and the bool stays true.
    anim->setFloat("state", 2.0f);  // an int parameter
    anim->setTrigger("grounded");   // a bool parameter
    anim->play("nowhere");
    anim->play("nowhere", 0, 0.5f);
    EXPECT_EQ(anim->getInteger("state"), 0);
    EXPECT_TRUE(anim->getBool("grounded"));
    EXPECT_EQ(state(), "idle");
    int nope = 0, nowhere = 0;
    for (const auto& l : Log::lines()) {
        // find gives npos when the text is absent, and the comparison adds 0 or 1, so this counts
        // the matching lines.
        nope += l.find("\"nope\" does not exist") != std::string::npos;
        nowhere += l.find("\"nowhere\" does not exist") != std::string::npos;
    }
    EXPECT_EQ(nope, 1);
    EXPECT_EQ(nowhere, 1);
    EXPECT_TRUE(Log::contains("\"state\" is int, not float"));
    EXPECT_TRUE(Log::contains("\"grounded\" is bool, not trigger"));
    // The message carries the object's name, which tells apart animators that share a controller.
    EXPECT_TRUE(Log::contains("hero"));
}

TEST_F(AnimatorTest, WithoutAControllerEverythingIsEmpty) {
    anim->controller.reset();
    // Clearing the log here lets the line count below cover just the calls made without a
    // controller.
    Log::clear();
    anim->setInteger("state", 1);
    anim->setInteger("state", 2);
    anim->update(1);
    anim->play("idle");
    EXPECT_EQ(anim->getCurrentAnimatorStateInfo(0).name, "");
    EXPECT_EQ(anim->getCurrentAnimatorStateInfo(0).length, 0.0f);
    EXPECT_EQ(anim->layerCount(), 0);
    EXPECT_EQ(anim->runtimeAnimatorController(), nullptr);
    EXPECT_EQ(Log::lines().size(), 2u);  // one for parameters, one for play
}

TEST_F(AnimatorTest, OnlyLayerZeroExists) {
    // The state exists, but layer 1 does not, so the call is ignored and does not fall back to
    // layer 0.
    anim->play("die", 1, 0.5f);
    EXPECT_EQ(state(), "idle");
    EXPECT_EQ(anim->getCurrentAnimatorStateInfo(1).name, "");
    EXPECT_FALSE(anim->isInTransition(1));
    anim->play("die", -1, 0.5f);  // -1: the layer that has the state
    EXPECT_EQ(state(), "die");
}

TEST_F(AnimatorTest, AssigningAnotherControllerStartsItFresh) {
    anim->setInteger("state", 13);
    anim->update(0.1f);
    anim->controller = AnimatorController::load("animators/dancer");
    ASSERT_NE(anim->controller, nullptr);
    // No update lies between the assignment and this check: the change of controller is noticed by
    // the next query, and the 13 set for the old controller is gone.
    EXPECT_EQ(state(), "idle");
    EXPECT_EQ(anim->getInteger("state"), 0);
}

TEST(AnimatorDancer, MovesFollowTheStateParameterAndReportTimeInTheLoop) {
    engine::testing::Harness h;
    Animator* dancer = h.scene().createObject("dancer")->addComponent<Animator>();
    dancer->controller = AnimatorController::load("animators/dancer");
    ASSERT_NE(dancer->controller, nullptr);

    const auto& clips = dancer->runtimeAnimatorController()->animationClips();
    ASSERT_EQ(clips.size(), 9u);
    EXPECT_EQ(clips[2].name, "2");
    EXPECT_EQ(clips[2].length, 2.0f);

    dancer->setInteger("state", 2);
    // A zero step takes the transition without using up time, so the seconds added below are
    // counted from the start of move "2".
    dancer->update(0);
    EXPECT_EQ(dancer->getCurrentAnimatorStateInfo(0).name, "2");
    for (int i = 0; i < 3; ++i) dancer->update(1.07f);  // 3.21 s: second loop, 1.21 s in
    AnimatorStateInfo info = dancer->getCurrentAnimatorStateInfo(0);
    float nt = info.normalizedTime;
    // Dropping the whole loops leaves the position in the current one: 3.21 / 2 = 1.605, and 0.605
    // * 2 s = 1.21 s.
    EXPECT_NEAR(info.length * (nt - std::floor(nt)), 1.21f, 1e-5f);

    // A ghost posed at a move's time: played and evaluated at once, then frozen while disabled.
    Animator* ghost = h.scene().createObject("ghost")->addComponent<Animator>();
    // The two animators share one controller object, while each keeps its own state and time: the
    // dancer is in "2" while the ghost stands in "6".
    ghost->controller = dancer->controller;
    ghost->play("6", 0, 1.0f * 0.5f);
    ghost->update(0);
    ghost->setEnabled(false);
    h.step(10);
    EXPECT_EQ(ghost->getCurrentAnimatorStateInfo(0).name, "6");
    EXPECT_EQ(ghost->getCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
}

TEST(AnimatorScene, ControllerAndFieldsLoadFromASceneFile) {
    engine::testing::Harness h;
    Scene& s = h.scene();
    loadSceneText(s, R"({"objects": [{"name": "runner", "components": [
        {"type": "Animator", "controller": "animators/character", "speed": 1.5, "applyRootMotion": true}]}]})",
                  "anim_scene.json");
    auto* a = h.component<Animator>("runner");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 1.5f);
    EXPECT_TRUE(a->applyRootMotion);
    ASSERT_NE(a->controller, nullptr);
    // Not set by this test, so 17 is the default written in the controller file.
    EXPECT_EQ(a->getInteger("state"), 17);
    EXPECT_EQ(a->getCurrentAnimatorStateInfo(0).name, "idle");
    a->setInteger("state", 7);
    // One frame is enough to take the transition but shorter than the 0.1 s fade, so in_air is
    // still the next state. Ten more frames, about 0.17 s, finish it.
    h.step();
    EXPECT_TRUE(a->isInTransition(0));  // character fades over 0.1 s
    EXPECT_EQ(a->getNextAnimatorStateInfo(0).name, "in_air");
    h.step(10);
    EXPECT_EQ(a->getCurrentAnimatorStateInfo(0).name, "in_air");
}
