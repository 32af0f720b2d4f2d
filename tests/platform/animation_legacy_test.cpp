/*
 * Runs the legacy Animation component inside a test scene, then checks the clip curves and the
 * clip parser directly. The fixture loads two animated objects from JSON; a test steps the
 * harness, which advances the component, and reads the pose back from its transform. One clip
 * plays by itself and holds its end, the other waits for play() and loops. The last two tests need
 * no scene: they call evaluate() on a hand-made curve and feed fromJson() malformed text.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/animation/Animation.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// "lift": up 1 unit and a quarter turn about y over 1 s, once.
const char* kScene = R"({"objects": [
  {"name": "animation", "components": [{"type": "Animation", "clip": {"name": "lift", "length": 1,
    "position": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 1, 0]}],
    "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]}}]},
  {"name": "idle", "position": [5, 0, 0], "components": [{"type": "Animation", "playAutomatically": false,
    "clip": {"name": "bob", "loop": true, "position": [{"time": 0, "value": [5, 0, 0]}, {"time": 0.5, "value": [5, 1, 0]},
                                                        {"time": 1, "value": [5, 0, 0]}]}}]}
]})";

class LegacyAnimation : public ::testing::Test {
protected:
    void SetUp() override { loadSceneText(h.scene(), kScene, "legacy.json"); }
    engine::testing::Harness h;
};

}  // namespace

TEST_F(LegacyAnimation, PlaysAutomaticallyAndStopsAtTheEnd) {
    auto* a = h.component<Animation>("animation");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->clip, nullptr);
    EXPECT_EQ(a->clip->name, "lift");
    h.step(30);  // 0.5 s
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(a->isPlaying("lift"));
    Transform& t = a->transform();
    EXPECT_NEAR(t.localPosition().y, 0.5f, 1e-4f);
    // Halfway through the quarter turn the yaw is 45 degrees, and forward turned about y has x =
    // sin 45, about 0.707.
    EXPECT_NEAR((t.rotation() * math::forward).x, std::sin(45 * math::Deg2Rad), 1e-4f);
    h.step(40);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_NEAR(t.localPosition().y, 1.0f, 1e-6f);  // held at the last key
    EXPECT_NEAR((t.rotation() * math::forward).x, 1.0f, 1e-5f);
}

TEST_F(LegacyAnimation, LoopingClipRepeatsAndStopLeavesThePose) {
    auto* a = h.component<Animation>("idle");
    h.step(5);
    EXPECT_FALSE(a->isPlaying());  // playAutomatically off
    EXPECT_EQ(a->transform().localPosition().y, 0.0f);
    ASSERT_TRUE(a->play("bob"));
    h.step(75);  // 1.25 s: a quarter into the second loop
    EXPECT_TRUE(a->isPlaying());
    EXPECT_NEAR(a->time(), 0.25f, 1e-4f);
    // At 0.25 s the curve is midway between the keys at 0 (y 0) and 0.5 (y 1), hence 0.5.
    EXPECT_NEAR(a->transform().localPosition().y, 0.5f, 1e-3f);
    a->stop();
    h.step(10);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->time(), 0.0f);
    // stop() rewinds the clock to 0 but leaves the transform alone; posing the first key would
    // have put y back to 0.
    EXPECT_NEAR(a->transform().localPosition().y, 0.5f, 1e-3f);
    Log::clear();
    EXPECT_FALSE(a->play("lift"));
    EXPECT_TRUE(Log::contains("no clip named \"lift\""));
}

TEST(AnimationClipCurves, EvaluateLinearlyAndHoldOutsideTheKeys) {
    std::vector<ClipKeyframe> curve{{0.5f, {0, 0, 0}}, {1.5f, {2, -4, 8}}, {2.0f, {2, 0, 8}}};
    struct Case {
        float t;
        Vector3 v;
    };
    // Times before 0.5 take the first value and times after 2 the last. At 1.75, halfway from 1.5
    // to 2, y goes from -4 to 0 and reads -2.
    const Case cases[] = {{-1, {0, 0, 0}}, {0.5f, {0, 0, 0}}, {1.0f, {1, -2, 4}}, {1.5f, {2, -4, 8}},
                          {1.75f, {2, -2, 8}}, {9, {2, 0, 8}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        Vector3 v = AnimationClip::evaluate(curve, c.t);
        EXPECT_NEAR(v.x, c.v.x, 1e-6f);
        EXPECT_NEAR(v.y, c.v.y, 1e-6f);
        EXPECT_NEAR(v.z, c.v.z, 1e-6f);
    }
}

TEST(AnimationClipCurves, MalformedClipsNameThePlace) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each message gives a JSON pointer to the fault. Two keys both at time 1 are refused, so key
    // times must strictly increase.
    const Case cases[] = {
        {R"({"length": -1})", "at /length: expected a positive number"},
        {R"({"position": [{"time": 1, "value": [0, 0, 0]}, {"time": 1, "value": [1, 1, 1]}]})",
         "at /position/1/time: expected a time after the previous key's"},
        {R"({"scale": [{"time": 0, "value": [1, 1]}]})", "at /scale/0/value: expected an array of 3 numbers"},
        {R"({"rotation": [{"time": 0}]})", "at /rotation/0: expected a key with \"time\" and \"value\""},
        {R"({"colour": []})", "at /: expected one of the keys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LoadContext ctx;
        ctx.file = "clip.json";
        // Stays empty when nothing is thrown, so a clip that is wrongly accepted fails the search
        // below.
        std::string err;
        try {
            AnimationClip::fromJson(nlohmann::json::parse(c.text), ctx);
        } catch (const AssetError& e) {
            err = e.what();
        }
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    }
}
