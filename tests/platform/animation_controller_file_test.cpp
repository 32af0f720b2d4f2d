/*
 * Checks how AnimatorController reads its JSON text and how it reports faults in it. One test
 * parses a controller that uses each part of the format and compares the result field by field.
 * Another feeds in one faulty text after another and expects an AssetError that names the file and
 * the place. The last goes through load, which finds files by path, shares what it has parsed, and
 * turns faults into a null result and a log line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/animation/AnimatorController.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// Wraps states and extra top-level keys into a controller with parameters i (int), f (float),
// b (bool) and t (trigger), and states a and b.
std::string controller(const std::string& extra, const std::string& states = R"([{"name": "a"}, {"name": "b"}])") {
    // The separating comma is added just when there is something to add, since a trailing comma
    // would be a syntax error and hide the fault under test.
    return R"({"parameters": [{"name": "i", "type": "int"}, {"name": "f", "type": "float"},
              {"name": "b", "type": "bool"}, {"name": "t", "type": "trigger"}], "states": )" +
           states + (extra.empty() ? "" : ", " + extra) + "}";
}

// The transition is the single element of its array, so faults in it are reported under
// /anyState/0.
std::string anyState(const std::string& transition) { return controller(R"("anyState": [)" + transition + "]"); }

}  // namespace

TEST(AnimatorControllerFile, ReadsEveryPart) {
    auto c = AnimatorController::parse(R"({
      "name": "hero",
      "parameters": [{"name": "n", "type": "int", "default": 3}, {"name": "x", "type": "float", "default": -1.5},
                     {"name": "on", "type": "bool", "default": true}, {"name": "go", "type": "trigger"}],
      "defaultState": "walk",
      "states": [
        {"name": "idle", "clip": "rest", "length": 2, "speed": 0.5, "loop": false},
        {"name": "walk", "length": 1.25, "transitions": [
          {"to": "idle", "exitTime": 0.5, "duration": 0.2, "offset": 0.1,
           "conditions": [{"parameter": "n", "mode": "less", "value": 2}, {"parameter": "go"}]}]},
        {"name": "rest_again", "clip": "rest", "length": 2}
      ],
      "anyState": [{"to": "walk", "conditions": [{"parameter": "on", "mode": "false"}], "canTransitionToSelf": true}]
    })",
                                       "hero.json");
    EXPECT_EQ(c->name(), "hero");
    ASSERT_EQ(c->parameters().size(), 4u);
    EXPECT_EQ(c->parameters()[0].defaultInt, 3);
    EXPECT_EQ(c->parameters()[1].defaultFloat, -1.5f);
    EXPECT_TRUE(c->parameters()[2].defaultBool);
    EXPECT_EQ(c->parameters()[3].type, AnimatorController::ParameterType::Trigger);
    // The default state is stored as an index. "walk" is second in the list, which shows that the
    // name was looked up and not just the first state taken.
    EXPECT_EQ(c->defaultState(), 1);
    const auto& idle = c->states()[0];
    EXPECT_EQ(idle.clip, "rest");
    EXPECT_EQ(idle.length, 2.0f);
    EXPECT_EQ(idle.speed, 0.5f);
    EXPECT_FALSE(idle.loop);
    EXPECT_EQ(c->states()[1].clip, "walk");  // the state's name when no clip is given
    EXPECT_TRUE(c->states()[1].loop);
    ASSERT_EQ(c->states()[1].transitions.size(), 1u);
    // States hold indices into one list of transitions kept by the controller, and the any-state
    // transitions below use the same list.
    const auto& t = c->transitions()[c->states()[1].transitions[0]];
    EXPECT_EQ(t.from, 1);
    EXPECT_EQ(t.to, 0);
    EXPECT_TRUE(t.hasExitTime);
    EXPECT_EQ(t.exitTime, 0.5f);
    EXPECT_EQ(t.duration, 0.2f);
    EXPECT_EQ(t.offset, 0.1f);
    // A fatal check, because the lines below index into the conditions and would read past the end
    // if fewer had been parsed.
    ASSERT_EQ(t.conditions.size(), 2u);
    EXPECT_EQ(t.conditions[0].mode, AnimatorController::ConditionMode::Less);
    // The threshold is kept as an integer because parameter n is an int.
    EXPECT_EQ(t.conditions[0].intThreshold, 2);
    // The condition on the trigger "go" names no mode and becomes If; for a bool, the mode "false"
    // becomes IfNot.
    EXPECT_EQ(t.conditions[1].mode, AnimatorController::ConditionMode::If);
    ASSERT_EQ(c->anyStateTransitions().size(), 1u);
    const auto& a = c->transitions()[c->anyStateTransitions()[0]];
    // -1 marks a transition without a source state, so check for it before using from as an index
    // into states.
    EXPECT_EQ(a.from, -1);
    EXPECT_TRUE(a.canTransitionToSelf);
    EXPECT_EQ(a.conditions[0].mode, AnimatorController::ConditionMode::IfNot);
    // One clip per distinct name, in state order.
    ASSERT_EQ(c->animationClips().size(), 2u);
    // idle and rest_again both play "rest", so three states give two clips, and "rest" stays first
    // because idle comes first.
    EXPECT_EQ(c->animationClips()[0].name, "rest");
    EXPECT_EQ(c->animationClips()[0].length, 2.0f);
    EXPECT_EQ(c->animationClips()[1].name, "walk");
    EXPECT_EQ(c->animationClips()[1].length, 1.25f);
}

TEST(AnimatorControllerFile, MalformedInputNamesTheFileAndThePlace) {
    struct Case {
        std::string text;
        const char* expected;
    };
    // Syntax errors are placed by line and column, later ones by a path into the document, where
    // "/" is the root and array positions count from 0. The first text is 12 characters long, so
    // its missing rest is reported at column 13. Some rows rest on number limits: 4294967296 is
    // 2^32 and does not fit a 32-bit int, and 1e39 is a valid double but too large for a float.
    // Unknown keys such as "lenght" are refused, so a misspelt setting cannot quietly fall back to
    // its default.
    const Case cases[] = {
        {"{\"states\": [", "at line 1, column 13: syntax error"},
        {"{\"states\": [{\"name\": \"a\"}],\n \"parameters\": [}", "at line 2, column 17: syntax error"},
        {"[]", "at /: expected an object"},
        {R"({"states": [{"name": "a"}], "layers": []})", "at /: expected one of the keys name, parameters, states, defaultState, anyState, got \"layers\""},
        {"{}", "at /: expected a \"states\" array"},
        {R"({"states": []})", "at /states: expected a non-empty array of states"},
        {R"({"states": [{"clip": "a"}]})", "at /states/0: expected a state with a \"name\""},
        {R"({"states": [{"name": "a"}, {"name": "a"}]})", "at /states/1/name: expected a non-empty name not used by another state"},
        {R"({"states": [{"name": "a", "length": 0}]})", "at /states/0/length: expected a positive number, got number 0"},
        {R"({"states": [{"name": "a", "length": "long"}]})", "at /states/0/length: expected a positive number, got string"},
        {R"({"states": [{"name": "a", "loop": 1}]})", "at /states/0/loop: expected true or false"},
        {R"({"states": [{"name": "a", "lenght": 1}]})", "at /states/0: expected one of the keys"},
        {R"({"states": [{"name": "a", "length": 1}, {"name": "b", "clip": "a", "length": 2}]})",
         "at /states/1/length: expected the length 1.0 that clip \"a\" has in an earlier state, got 2.0"},
        {R"({"parameters": [{"name": "p", "type": "double"}], "states": [{"name": "a"}]})", "at /parameters/0/type: expected one of int, float, bool, trigger"},
        {R"({"parameters": [{"type": "int"}], "states": [{"name": "a"}]})", "at /parameters/0: expected a parameter with a \"name\""},
        {R"({"parameters": [{"name": "p", "type": "int"}, {"name": "p", "type": "bool"}], "states": [{"name": "a"}]})", "at /parameters/1/name: expected a non-empty name not used by another parameter"},
        {R"({"parameters": [{"name": "p", "type": "int", "default": 1.5}], "states": [{"name": "a"}]})", "at /parameters/0/default: expected an integer, got number 1.5"},
        {R"({"parameters": [{"name": "p", "type": "int", "default": 4294967296}], "states": [{"name": "a"}]})", "at /parameters/0/default: expected an integer in range"},
        {R"({"parameters": [{"name": "p", "type": "trigger", "default": true}], "states": [{"name": "a"}]})", "at /parameters/0/default: expected no default for a trigger"},
        {R"({"parameters": {}, "states": [{"name": "a"}]})", "at /parameters: expected an array of parameters"},
        {R"({"states": [{"name": "a"}], "defaultState": "fly"})", "at /defaultState: expected the name of a state, got string \"fly\""},
        {controller(R"("defaultState": 1)"), "at /defaultState: expected the name of a state, got number 1"},
        {anyState(R"({"to": "c", "conditions": [{"parameter": "t"}]})"), "at /anyState/0/to: expected the name of a state, got string \"c\""},
        {anyState(R"({"conditions": [{"parameter": "t"}]})"), "at /anyState/0: expected a transition with a \"to\" state"},
        {anyState(R"({"to": "b"})"), "at /anyState/0: expected conditions or an exit time"},
        {anyState(R"({"to": "b", "conditions": [{"parameter": "speed"}]})"), "at /anyState/0/conditions/0/parameter: expected the name of a parameter, got string \"speed\""},
        {anyState(R"({"to": "b", "conditions": [{"parameter": "f", "mode": "equals", "value": 1}]})"),
         "at /anyState/0/conditions/0/mode: expected a mode greater or less for float parameter \"f\", got string \"equals\""},
        {anyState(R"({"to": "b", "conditions": [{"parameter": "i", "mode": "true"}]})"), "at /anyState/0/conditions/0/mode: expected a mode equals, notEquals, greater or less for int parameter \"i\""},
        {anyState(R"({"to": "b", "conditions": [{"parameter": "i"}]})"), "for int parameter \"i\", got none"},
        {anyState(R"({"to": "b", "conditions": [{"parameter": "b", "mode": "yes"}]})"), "at /anyState/0/conditions/0/mode: expected a mode true or false for bool parameter \"b\""},
        {anyState(R"({"to": "b", "conditions": [{"parameter": "t", "mode": "true"}]})"), "expected a mode trigger for trigger parameter \"t\""},
        {anyState(R"({"to": "b", "conditions": [{"parameter": "i", "mode": "equals"}]})"), "at /anyState/0/conditions/0: expected a \"value\" to compare i with"},
        {anyState(R"({"to": "b", "conditions": [{"parameter": "i", "mode": "equals", "value": 0.5}]})"), "at /anyState/0/conditions/0/value: expected an integer, got number 0.5"},
        {anyState(R"({"to": "b", "conditions": [{"parameter": "b", "mode": "true", "value": 1}]})"), "at /anyState/0/conditions/0/value: expected no value for a bool condition"},
        {anyState(R"({"to": "b", "conditions": [{"parameter": "t", "op": "x"}]})"), "at /anyState/0/conditions/0: expected one of the keys parameter, mode, value"},
        {anyState(R"({"to": "b", "conditions": {}})"), "at /anyState/0/conditions: expected an array of conditions"},
        {anyState(R"({"to": "b", "exitTime": -0.5})"), "at /anyState/0/exitTime: expected a normalized time >= 0"},
        {anyState(R"({"to": "b", "exitTime": 1, "duration": -1})"), "at /anyState/0/duration: expected a number of seconds >= 0"},
        {anyState(R"({"to": "b", "exitTime": 1, "offset": -1})"), "at /anyState/0/offset: expected a normalized time >= 0"},
        {anyState(R"({"to": "b", "exitTime": 1e39})"), "at /anyState/0/exitTime: expected a finite number"},
        {controller("", R"([{"name": "a", "transitions": [{"to": "b", "exitTime": 1, "canTransitionToSelf": true}]}, {"name": "b"}])"),
         "at /states/0/transitions/0: expected one of the keys to, conditions, hasExitTime, exitTime, duration, offset, got \"canTransitionToSelf\""},
        {controller("", R"([{"name": "a", "transitions": {"to": "b"}}, {"name": "b"}])"), "at /states/0/transitions: expected an array of transitions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Stays empty if parse accepts the text, and then the prefix check below fails for that
        // row. Without this a fault that is no longer noticed would pass.
        std::string err;
        try {
            AnimatorController::parse(c.text, "assets/animators/bad.json");
        } catch (const AssetError& e) {
            err = e.what();
        }
        // rfind with position 0 can match just at the start, so the message must begin with the
        // file name given to parse. The second check looks for the expected text at any position,
        // which lets rows give just part of a message.
        EXPECT_EQ(err.rfind("assets/animators/bad.json: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    }
}

TEST(AnimatorControllerFile, LoadByPathCachesAndTurnsFaultsIntoNone) {
    engine::testing::Harness h;
    // The path is relative to the assets folder and has no extension; load("animators/broken")
    // further down reads broken.json.
    auto a = AnimatorController::load("animators/character");
    ASSERT_NE(a, nullptr);
    // Compares the pointers and not the contents: both calls must return the same object.
    EXPECT_EQ(a, AnimatorController::load("animators/character"));  // parsed once, shared
    EXPECT_EQ(a->name(), "character");

    // Empties the log so that the message found below must come from the load that follows.
    Log::clear();
    EXPECT_EQ(AnimatorController::load("animators/no_such_controller"), nullptr);
    EXPECT_TRUE(Log::contains("animator controller not found: animators/no_such_controller"));
    EXPECT_EQ(AnimatorController::load("../secrets"), nullptr);  // never leaves the assets folder

    // A malformed file on disk: none, and the log names the file and the place.
    std::filesystem::path saved = Resources::root();
    // The folder has to be called "assets", because the expected log line begins the file's path
    // with that name.
    std::filesystem::path dir = h.dataDir() / "assets";
    std::filesystem::create_directories(dir / "animators");
    // The stream is a temporary, destroyed at the end of this statement, which writes out and
    // closes the file before load opens it.
    std::ofstream(dir / "animators" / "broken.json") << "{\"states\": [{\"name\": \"a\", \"speed\": \"fast\"}]}";
    // The root is shared by the whole process and not part of the harness object, so it must be
    // put back before the test ends. The checks in between are EXPECTs, which do not leave the
    // test early and so cannot skip that.
    Resources::setRoot(dir);
    Log::clear();
    EXPECT_EQ(AnimatorController::load("animators/broken"), nullptr);
    EXPECT_TRUE(Log::contains("assets/animators/broken.json: at /states/0/speed: expected a number, got string"));
    // Later tests in the same run load their controllers from the usual assets folder and would
    // not find them under the temporary one.
    Resources::setRoot(saved);
}
