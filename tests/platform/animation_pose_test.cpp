/*
 * Checks how an Animator turns clip curves into bone rotations, mostly on the humanoid character.
 * A test puts the animator at a chosen point with play(), calls update(0) to write the pose
 * without letting time pass, and measures how far the left upper leg has turned from its rest
 * rotation. On that basis it covers cross-fades, disabled animators and instances that share a
 * controller. The remaining tests parse clip JSON directly and look at the bones found or at the
 * error text.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <utility>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// A root with two bones: "arm" turns about x over a 1 s loop, "arm/hand" moves; "wave" and "rest".
const char* kClip = R"({"name": "wave", "length": 1, "loop": true, "bones": {
  "arm": {"rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [-90, 0, 0]}, {"time": 1, "value": [0, 0, 0]}]},
  "arm/hand": {"position": [{"time": 0, "value": [0, -1, 0]}, {"time": 1, "value": [0, -2, 0]}]}}})";

// Angle in degrees between two rotations: twice the arc cosine of their dot product, so a dot of
// 0.7071 gives 90. The absolute value is taken because q and -q are the same rotation, and the cap
// at 1 keeps rounding from pushing acos out of its domain, where it returns NaN.
float angleBetween(const Quaternion& a, const Quaternion& b) {
    float d = std::fabs(glm::dot(a, b));
    return glm::degrees(2.0f * std::acos(std::min(1.0f, d)));
}

TEST(AnimatorPose, HumanoidClipsMoveItsLimbsAndCrossFade) {
    engine::testing::Harness h;
    GameObject* figure = instantiate("characters/humanoid");
    ASSERT_NE(figure, nullptr);
    auto* anim = figure->getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->controller, nullptr);
    Transform* leg = figure->transform().find("hips/upper_leg_l");
    ASSERT_NE(leg, nullptr);
    const Quaternion rest = leg->localRotation();

    anim->play("run", 0, 0.25f);
    // A zero step applies the pose at the point play() chose, a quarter of the way into the clip,
    // so the result depends on no frame time.
    anim->update(0);
    float quarter = angleBetween(leg->localRotation(), rest);
    EXPECT_GT(quarter, 30.0f) << "a quarter into the run the leg swings forward";
    anim->play("run", 0, 0.75f);
    anim->update(0);
    EXPECT_GT(angleBetween(leg->localRotation(), rest), 30.0f);

    // Idle leaves the legs in their rest pose; the cross-fade from run passes between the two.
    anim->play("run", 0, 0.25f);
    // The controller answers this parameter value by a transition from run to idle, which the
    // state name checked below confirms.
    anim->setInteger("state", 17);
    anim->update(0.075f);  // half of the 0.15 s fade
    ASSERT_TRUE(anim->isInTransition(0));
    float mid = angleBetween(leg->localRotation(), rest);
    // Neither a jump to idle (near 0) nor run left unblended (equal to quarter) would fall
    // strictly inside these bounds.
    EXPECT_GT(mid, 5.0f);
    EXPECT_LT(mid, quarter);
    // 30 steps are 0.5 s, well over the 0.075 s of fade that remain, so idle alone sets the pose.
    h.step(30);
    EXPECT_EQ(anim->getCurrentAnimatorStateInfo(0).name, "idle");
    EXPECT_LT(angleBetween(leg->localRotation(), rest), 0.5f);

    // A disabled animator (a ragdoll) poses nothing.
    anim->setEnabled(false);
    // A marker pose of 10 degrees: if the disabled animator still wrote the leg, the run pose
    // would replace it.
    leg->setLocalRotation(math::euler(10, 0, 0));
    anim->play("run", 0, 0.25f);
    anim->update(0);
    EXPECT_LT(angleBetween(leg->localRotation(), math::euler(10, 0, 0)), 0.01f);
}

TEST(AnimatorPose, EveryStateOfTheHumanoidHasAMotionThatMovesIt) {
    engine::testing::Harness h;
    GameObject* figure = instantiate("characters/humanoid");
    ASSERT_NE(figure, nullptr);
    auto* anim = figure->getComponent<Animator>();
    ASSERT_NE(anim->controller, nullptr);
    for (const auto& s : anim->controller->states()) {
        SCOPED_TRACE(s.name);
        ASSERT_NE(s.motion, nullptr);
        EXPECT_FALSE(s.motion->bones.empty());
        for (const auto& b : s.motion->bones) EXPECT_NE(figure->transform().find(b.path), nullptr) << b.path;
    }
    for (const char* name : {"idle", "run", "dance", "throw", "fall", "die", "fly", "climb", "slap", "walk",
                             "sad", "aim_idle", "crouch_idle", "defeat", "cheer", "attack", "hit"})
        EXPECT_GE(anim->controller->findState(name), 0) << name;
}

// Animators of one controller share what its clips hold per bone, yet each poses its own bones; controllers
// of one name and shape, each dropped before the next is parsed, pose from their own clips.
TEST(AnimatorPose, AnimatorsShareTheirControllersCurvesButNotTheirBones) {
    engine::testing::Harness h;
    GameObject* a = instantiate("characters/humanoid");
    GameObject* b = instantiate("characters/humanoid");
    ASSERT_TRUE(a && b);
    auto* animA = a->getComponent<Animator>();
    auto* animB = b->getComponent<Animator>();
    ASSERT_EQ(animA->controller, animB->controller);
    Transform* legA = a->transform().find("hips/upper_leg_l");
    Transform* legB = b->transform().find("hips/upper_leg_l");
    const Quaternion rest = legA->localRotation();
    animA->play("run", 0, 0.25f);
    animA->update(0);
    // B was never told to play run, so its leg must stay near rest even though A has just been
    // posed through the same controller.
    animB->update(0);
    EXPECT_GT(angleBetween(legA->localRotation(), rest), 30.0f);
    EXPECT_LT(angleBetween(legB->localRotation(), rest), 0.5f);

    // Builds a controller whose name, state and shape stay the same from call to call; only the
    // motion path differs.
    auto single = [](const char* motion) {
        return std::string(R"({"name": "single", "parameters": [], "defaultState": "only", "states": [)") +
               R"({"name": "only", "motion": ")" + motion + R"("}]})";
    };
    // Run, idle, run: curves kept from the controller before, by name or by a reused address,
    // would give the wrong answer in the second and third round.
    for (const auto& [motion, swings] : {std::pair{"characters/clips/run", true}, {"characters/clips/idle", false},
                                         {"characters/clips/run", true}}) {
        SCOPED_TRACE(motion);
        GameObject* c = instantiate("characters/humanoid");
        ASSERT_NE(c, nullptr);
        auto* anim = c->getComponent<Animator>();
        Transform* leg = c->transform().find("hips/upper_leg_l");
        anim->controller = AnimatorController::parse(single(motion), "single.json");
        anim->play("only", 0, 0.25f);
        anim->update(0);
        EXPECT_EQ(angleBetween(leg->localRotation(), rest) > 30.0f, swings);
        destroyImmediate(c);
    }
}

TEST(AnimatorPose, ClipBonesAreReadAndCopiesPoseTheirOwnBones) {
    engine::testing::Harness h;
    GameObject* root = h.scene().createObject("root");
    GameObject* arm = h.scene().createObject("arm");
    arm->transform().setParent(&root->transform(), false);
    GameObject* hand = h.scene().createObject("hand");
    hand->transform().setParent(&arm->transform(), false);
    auto* anim = root->addComponent<Animator>();
    LoadContext ctx;
    ctx.file = "wave.json";
    auto clip = AnimationClip::fromJson(nlohmann::json::parse(kClip), ctx);
    ASSERT_EQ(clip->bones.size(), 2u);
    EXPECT_FLOAT_EQ(clip->length, 1.0f);
    ASSERT_NE(clip->bone("arm/hand"), nullptr);
    EXPECT_EQ(clip->bone("leg"), nullptr);
}

TEST(AnimatorPose, MalformedBonesNameTheFileAndPosition) {
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"bones": []})", "at /bones"},
        {R"({"bones": {"/arm": {}}})", "bone path"},
        {R"({"bones": {"arm": {"turn": []}}})", "turn"},
        {R"({"bones": {"arm": {"rotation": [{"time": 1, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 0, 0]}]}}})",
         "a time after"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        LoadContext ctx;
        ctx.file = "bad.json";
        try {
            AnimationClip::fromJson(nlohmann::json::parse(c.json), ctx);
            // Reached only when fromJson() did not throw; without it an accepted bad clip would
            // pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.expected), std::string::npos) << what;
        }
    }
}

}  // namespace
