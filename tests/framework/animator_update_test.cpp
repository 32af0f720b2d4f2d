/*
 * Checks AnimatorUpdate, which turns a character's speed and distance to the ground into an
 * integer state for its Animator, along with its run orders, ragdoll switching and IK weights.
 * Characters stand on a static box and are moved through their transform or a RigidBody; frames
 * are then stepped and the state is read from the animator's "state" parameter. A second fixture
 * adds bones with bodies and colliders for the ragdoll tests. The last test covers FullBodyIK
 * alone, loaded from scene text. Expected times again count 60 frames to a second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/motion/AnimatorUpdate.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/LineRenderer.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// Moves its object at a constant velocity, as a game's movement code would.
class Mover : public Behaviour {
public:
    // In units per second. It moves the transform directly, so on a character without a body the
    // driver has to work out the speed from positions. Tests change it midway to switch between
    // standing and running.
    Vector3 velocity{0};
    void update() override { transform().setPosition(transform().position() + velocity * Time::deltaTime()); }
};

class AnimatorUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ground: a static box whose top is at y = 0.
        GameObject* ground = h.scene().createObject("ground");
        ground->transform().setPosition({0, -0.5f, 0});
        // Reaches 200 units each way, so characters spread out along x stay above it.
        ground->addComponent<BoxCollider>()->size = {400, 1, 400};
    }

    // Plain pointers to parts that live in the scene; they are dead once the root is destroyed.
    struct Character {
        GameObject* root;
        AnimatorUpdate* driver;
        Animator* animator;
        Mover* mover;
    };
    // A character with its animator on the root; its check point (the root) `height` above the ground.
    Character character(const Vector3& at, const Vector3& velocity = Vector3(0)) {
        // The driver is not told which animator to use, so these tests also rely on it finding the
        // one on its own object.
        GameObject* g = h.scene().createObject("character");
        g->transform().setPosition(at);
        Animator* a = g->addComponent<Animator>();
        a->controller = AnimatorController::load("animators/character");
        Mover* m = g->addComponent<Mover>();
        m->velocity = velocity;
        AnimatorUpdate* d = g->addComponent<AnimatorUpdate>();
        return {g, d, a, m};
    }
    // Reads the animator's parameter and not the driver's field, which proves that the state
    // really arrived there.
    static int state(const Character& c) { return c.animator->getInteger("state"); }

    engine::testing::Harness h;
};

}  // namespace

TEST_F(AnimatorUpdateTest, StateFollowsSpeedAndGround) {
    struct Case {
        float height, speed;
        int want;
        const char* what;
    } cases[] = {
        {0, 0, AnimatorUpdate::IDLE, "standing"},
        {0, 0.05f, AnimatorUpdate::IDLE, "creeping counts as idle"},
        {0, 2, AnimatorUpdate::MOVE, "running"},
        {0.35f, 0, AnimatorUpdate::IDLE, "the ray from 0.1 above, 0.5 long, still reaches"},
        {0.45f, 0, AnimatorUpdate::IN_AIR, "more than 0.4 above the ground"},
        {0.5f, 2, AnimatorUpdate::IN_AIR, "the air test wins over the move test"},
    };
    std::vector<Character> chars;
    // Ten units apart: at 2 units/s a character covers 1 unit in the 30 frames, so none comes near
    // its neighbour.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        chars.push_back(character({static_cast<float>(i) * 10, cases[i].height, 0}, {cases[i].speed, 0, 0}));
    h.step(30);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(state(chars[i]), cases[i].want);
        EXPECT_EQ(chars[i].driver->_lastState, cases[i].want);
    }
    // Facing follows horizontal motion faster than 1 unit/s only.
    EXPECT_NEAR(chars[2].root->transform().forward().x, 1, 1e-4);
    // This one creeps along x too, but at 0.05 units/s it keeps the forward direction it was
    // created with.
    EXPECT_NEAR(chars[1].root->transform().forward().z, 1, 1e-4);
}

TEST_F(AnimatorUpdateTest, TrailFollowsTheGroundAndHidesInTheAir) {
    Character c = character({0, 0, 0}, {2, 0, 0});
    GameObject* trailObj = h.scene().createObject("trail", &c.root->transform());
    TrailRenderer* trail = trailObj->addComponent<TrailRenderer>();
    c.driver->trailRenderer = trail;
    // After the destruction below the plain pointer would dangle, while a Ref can still be tested.
    const Ref<GameObject> trailRef(trailObj);
    h.step(20);
    EXPECT_EQ(trailObj->transform().parent(), nullptr) << "detached at init";
    EXPECT_TRUE(trailObj->activeSelf());
    EXPECT_NEAR(trailObj->transform().position().y, 0.1f, 1e-3);
    // The tolerance allows the trail to lag: at 2 units/s one frame is 0.033 units.
    EXPECT_NEAR(trailObj->transform().position().x, c.root->transform().position().x, 0.1f);

    // Far beyond the reach of the ground ray, so the next update has to report the air state.
    c.root->transform().setPosition({0, 3, 0});
    h.step(2);
    EXPECT_FALSE(trailObj->activeSelf());
    EXPECT_EQ(state(c), AnimatorUpdate::IN_AIR);

    // The trail is no longer a child of the character, so destroying the root does not take it
    // along by itself; the driver has to remove it.
    destroy(c.root);
    h.step(2);
    EXPECT_FALSE(trailRef) << "the trail goes with the character";
}

TEST_F(AnimatorUpdateTest, HeldStatesLastOneSecondThenTheMeasuredStateReturns) {
    Character c = character({0, 0, 0}, {2, 0, 0});
    h.step(10);
    ASSERT_EQ(state(c), AnimatorUpdate::MOVE);
    c.driver->attack();
    // 0.9 s is inside the one second hold, and the 0.2 s that follow go past it.
    h.stepSeconds(0.9f);
    EXPECT_EQ(state(c), AnimatorUpdate::ATTACK) << "held even while moving";
    h.stepSeconds(0.2f);
    EXPECT_EQ(state(c), AnimatorUpdate::MOVE);

    c.driver->beAttacked();
    h.step();
    EXPECT_EQ(state(c), AnimatorUpdate::BE_ATTACKED);
    h.stepSeconds(1.1f);
    EXPECT_EQ(state(c), AnimatorUpdate::MOVE);
}

TEST_F(AnimatorUpdateTest, FixedStatesEndAutomaticModeUntilCrouchIdle) {
    // The lambdas capture nothing, so they convert to plain function pointers and the table needs
    // no wrapper type.
    struct Case {
        void (*call)(AnimatorUpdate&);
        int want;
    } cases[] = {
        {[](AnimatorUpdate& d) { d.die(); }, AnimatorUpdate::DIE},
        {[](AnimatorUpdate& d) { d.defeat(); }, AnimatorUpdate::DEFEAT},
        {[](AnimatorUpdate& d) { d.sad(); }, AnimatorUpdate::SAD},
        {[](AnimatorUpdate& d) { d.tripping(); }, AnimatorUpdate::ATTACK},
        {[](AnimatorUpdate& d) { d.dance(); }, AnimatorUpdate::DANCE},
        {[](AnimatorUpdate& d) { d.setState(33); }, 33},
    };
    // The character keeps running at 2 units/s, so automatic mode would put MOVE back if it were
    // still on.
    for (const Case& k : cases) {
        Character c = character({0, 0, 0}, {2, 0, 0});
        h.step(5);
        k.call(*c.driver);
        h.step(30);
        EXPECT_EQ(state(c), k.want);
        // The 30 frames are only half a second, and a held state would last that long too. This
        // flag tells a fixed state from a held one.
        EXPECT_FALSE(c.driver->_updateAnimator);
        destroyImmediate(c.root);
    }

    Character c = character({0, 0, 0});
    h.step(2);
    c.driver->die();
    // Called right after die, this turns automatic mode on again and makes the crouch the state
    // reported for standing still.
    c.driver->crouchIdle();
    h.step(2);
    EXPECT_EQ(state(c), AnimatorUpdate::CROUCH_IDLE);
    c.driver->aimIdle();
    h.step();
    EXPECT_EQ(state(c), AnimatorUpdate::AIM_IDLE);
    // Sets the state used for moving, so it shows only once the character has speed.
    c.driver->walk();
    c.mover->velocity = {2, 0, 0};
    h.step(4);
    EXPECT_EQ(state(c), AnimatorUpdate::WALK);
}

TEST_F(AnimatorUpdateTest, ResumeAfterAFixedStateBringsTheMeasuredStateBackWithTheSameIds) {
    Character c = character({0, 0, 0}, {2, 0, 0});
    // Replaces the id reported for moving, so the resume below can show whether that choice
    // survived the fixed state.
    c.driver->walk(27);
    h.step(5);
    ASSERT_EQ(state(c), 27);
    c.driver->setState(35);
    h.step(10);
    ASSERT_EQ(state(c), 35) << "a fixed state holds while running";
    c.driver->resumeAutoUpdate();
    h.step(2);
    EXPECT_TRUE(c.driver->_updateAnimator);
    EXPECT_EQ(state(c), 27) << "the move id set before is kept";
    c.mover->velocity = Vector3(0);
    h.step(5);
    EXPECT_EQ(state(c), AnimatorUpdate::IDLE) << "the idle id is not changed the way crouchIdle changes it";
}

TEST_F(AnimatorUpdateTest, RunToArrivesCallsBackOnceAndKeepsVerticalVelocity) {
    Character c = character({0, 0, 0});
    RigidBody* body = c.root->addComponent<RigidBody>();
    // Gravity would take about 0.16 from the vertical speed in each frame and spoil the check that
    // it stays 3.
    body->useGravity = false;
    h.step();
    ASSERT_FALSE(body->isKinematic) << "the carrier body is dynamic with the ragdoll off";

    int calls = 0;
    body->setVelocity({0, 3, 0});
    // The point is 0.05 away, near enough to count as reached in the next frame: the callback
    // comes at once and x speed is 0, but the upward 3 must stay.
    c.driver->runTo(c.root->transform().position() + Vector3(0.05f, 0, 0), [&] { ++calls; });
    h.step();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(c.driver->_runTo);
    EXPECT_NEAR(body->velocity().x, 0, 1e-4);
    EXPECT_NEAR(body->velocity().y, 3, 1e-3);
    h.step(5);
    EXPECT_EQ(calls, 1);

    // A far point: run at the order's speed in x and z, then stop there.
    body->setVelocity({0, 0, 0});
    // The upward speed has lifted the body in the meantime, so it is put back on the ground before
    // the long run.
    c.root->transform().setPosition({0, 0, 0});
    c.driver->runTo({2, 0, 0}, [&] { ++calls; }, 4);
    h.step(2);
    EXPECT_NEAR(body->velocity().x, 4, 1e-3);
    // 2 units at 4 units/s take about 30 frames; 120 is only the limit for giving up.
    ASSERT_TRUE(h.stepUntil([&] { return calls == 2; }, 120));
    EXPECT_NEAR(c.root->transform().position().x, 2, 0.15f);
    EXPECT_NEAR(body->velocity().x, 0, 1e-4);
}

TEST_F(AnimatorUpdateTest, AfterDieAPendingRunNoLongerMovesTheBody) {
    Character c = character({0, 0, 0});
    RigidBody* body = c.root->addComponent<RigidBody>();
    body->useGravity = false;
    h.step();
    int calls = 0;
    c.driver->runTo({10, 0, 0}, [&] { ++calls; });
    // Given before a frame has passed, so the run order never gets to move the body.
    c.driver->die();
    h.step(30);
    EXPECT_NEAR(body->velocity().x, 0, 1e-4);
    EXPECT_NEAR(c.root->transform().position().x, 0, 1e-4);
    EXPECT_EQ(calls, 0);

    c.driver->cancelRunTo();
    EXPECT_FALSE(c.driver->_runTo);
}

TEST_F(AnimatorUpdateTest, JumpAttackKicksTheBodyUp) {
    Character c = character({0, 0, 0});
    RigidBody* body = c.root->addComponent<RigidBody>();
    body->useGravity = false;
    h.step();
    c.driver->triggeAnimation("somethingElse");
    EXPECT_NEAR(body->velocity().y, 0, 1e-4);
    // The checks follow without a step, so the kick and the attack state must take effect inside
    // the call.
    c.driver->triggeAnimation("jumpAttack");
    EXPECT_NEAR(body->velocity().y, 10, 1e-4);
    EXPECT_EQ(state(c), AnimatorUpdate::ATTACK);
    EXPECT_FLOAT_EQ(c.driver->waitTime, 1);

    // Without a body the kick is skipped.
    Character bare = character({5, 0, 0});
    h.step();
    bare.driver->jumpAttack();
    EXPECT_EQ(state(bare), AnimatorUpdate::ATTACK);
}

TEST_F(AnimatorUpdateTest, LooksAtItsTargetUntilCancelled) {
    Character c = character({0, 0, 0});
    GameObject* target = h.scene().createObject("target");
    target->transform().setPosition({-5, 0, 0});
    c.driver->lookAt(&target->transform());
    h.step(2);
    EXPECT_NEAR(c.root->transform().forward().x, -1, 1e-4);
    c.driver->cancelLookAt();
    target->transform().setPosition({0, 0, 5});
    h.step(2);
    EXPECT_NEAR(c.root->transform().forward().x, -1, 1e-4);
    c.driver->lookAt(&target->transform());
    // Destroyed before a frame could turn the character toward its new place at +z, so facing -x
    // shows that the dead target was ignored and not read.
    destroyImmediate(target);
    h.step(2);
    EXPECT_NEAR(c.root->transform().forward().x, -1, 1e-4) << "a destroyed target is none";
}

TEST_F(AnimatorUpdateTest, SetToFrameShowsTheStateAtOnceAndSetSpeedScalesPlayback) {
    Character c = character({0, 0, 0});
    h.step();
    // No frame is stepped before the state is read, so the animator has to be brought to the pose
    // within this call.
    c.driver->setToFrame("dance", 0.5f);
    AnimatorStateInfo info = c.animator->getCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.isName("dance"));
    EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-4);
    c.driver->setSpeed(2);
    EXPECT_FLOAT_EQ(c.animator->speed, 2);
}

TEST_F(AnimatorUpdateTest, IkWeightFollowsTheStateAndAShortWeightListIsSafe) {
    Character c = character({0, 0, 0});
    FullBodyIK* ik = c.root->addComponent<FullBodyIK>();
    // The order is idle, move, air: standing gives 0.2, running 0.8 and the air 0.5.
    c.driver->defaultIKWeights = {0.2f, 0.8f, 0.5f};
    h.step(5);
    EXPECT_FLOAT_EQ(ik->getIKPositionWeight(), 0.2f);
    c.mover->velocity = {2, 0, 0};
    h.step(5);
    EXPECT_FLOAT_EQ(ik->getIKPositionWeight(), 0.8f);
    c.root->transform().setPosition({0, 2, 0});
    h.step(2);
    EXPECT_FLOAT_EQ(ik->getIKPositionWeight(), 0.5f);

    // With one entry the air state's index lies past the end of the list, which must not be read
    // there.
    c.driver->defaultIKWeights = {0.3f};
    h.step(2);
    EXPECT_EQ(state(c), AnimatorUpdate::IN_AIR);
    EXPECT_FLOAT_EQ(ik->getIKPositionWeight(), 1) << "a missing weight counts as full IK";

    c.driver->setIKEnabled(false);
    EXPECT_FALSE(ik->enabled());
    EXPECT_EQ(ik->effectivePositionWeight(ik->rightHandEffector), 0);
}

// A character as the games build it: the driver, carrier body and capsule on the root; the animator on
// "character"; bones with bodies and colliders below it; a trigger among them.
class RagdollTest : public AnimatorUpdateTest {
protected:
    void SetUp() override {
        // Comes first because it builds the ground that the characters stand on.
        AnimatorUpdateTest::SetUp();
        root = h.scene().createObject("runner");
        root->transform().setPosition({0, 1, 0});
        carrier = root->addComponent<RigidBody>();
        capsule = root->addComponent<CapsuleCollider>();
        ik = root->addComponent<FullBodyIK>();
        GameObject* character = h.scene().createObject("character", &root->transform());
        animator = character->addComponent<Animator>();
        animator->controller = AnimatorController::load("animators/character");
        animatorBox = character->addComponent<BoxCollider>();
        GameObject* hips = h.scene().createObject("hips", &character->transform());
        hipsBody = hips->addComponent<RigidBody>();
        hipsBox = hips->addComponent<BoxCollider>();
        GameObject* spine = h.scene().createObject("spine2", &hips->transform());
        spineBody = spine->addComponent<RigidBody>();
        spine->addComponent<BoxCollider>();
        GameObject* head = h.scene().createObject("head", &spine->transform());
        headBody = head->addComponent<RigidBody>();
        headBall = head->addComponent<SphereCollider>();
        GameObject* sensor = h.scene().createObject("sensor", &character->transform());
        trigger = sensor->addComponent<BoxCollider>();
        trigger->isTrigger = true;
        // Added when the bones already exist, and its references are set before the first step,
        // because the driver sorts out the bodies and colliders when it initialises in that frame.
        driver = root->addComponent<AnimatorUpdate>();
        driver->animator = animator;
        driver->head = &head->transform();
        driver->spine2 = &spine->transform();
        // Without gravity the bodies keep the speeds they are given, so the throws can be compared
        // closely.
        for (RigidBody* b : {carrier, hipsBody, spineBody, headBody}) b->useGravity = false;
        h.step();
    }

    // What one ragdoll setting should look like. The bones and the carrier are opposites: when the
    // bones are simulated the carrier is kinematic, and the other way round.
    struct Expect {
        bool bonesKinematic, animatorOn, carrierKinematic, boneCollidersOn, capsuleOn;
        float ikWeight;
    };
    void expectState(const Expect& e) {
        for (RigidBody* b : {hipsBody, spineBody, headBody}) EXPECT_EQ(b->isKinematic, e.bonesKinematic);
        EXPECT_EQ(animator->enabled(), e.animatorOn);
        EXPECT_EQ(carrier->isKinematic, e.carrierKinematic);
        EXPECT_EQ(hipsBox->enabled(), e.boneCollidersOn);
        EXPECT_EQ(headBall->enabled(), e.boneCollidersOn);
        EXPECT_EQ(capsule->enabled(), e.capsuleOn);
        EXPECT_TRUE(animatorBox->enabled()) << "the animator's own collider is never switched";
        EXPECT_TRUE(trigger->enabled()) << "triggers are never switched";
        EXPECT_FLOAT_EQ(ik->getIKPositionWeight(), e.ikWeight);
    }

    GameObject* root = nullptr;
    RigidBody *carrier = nullptr, *hipsBody = nullptr, *spineBody = nullptr, *headBody = nullptr;
    CapsuleCollider* capsule = nullptr;
    BoxCollider *animatorBox = nullptr, *hipsBox = nullptr, *trigger = nullptr;
    SphereCollider* headBall = nullptr;
    FullBodyIK* ik = nullptr;
    Animator* animator = nullptr;
    AnimatorUpdate* driver = nullptr;
};

TEST_F(RagdollTest, SwitchOnAndOffRestoresEveryPart) {
    // Off means kinematic bones with their colliders off, while the animator, the dynamic carrier,
    // the capsule and full IK are at work. On flips each of these values.
    const Expect off{true, true, false, false, true, 1};
    const Expect on{false, false, true, true, false, 0};
    SCOPED_TRACE("after init");
    expectState(off);
    // No step follows before the check, so the switch has to reach the parts immediately.
    driver->setEnableRagdoll(true);
    {
        SCOPED_TRACE("on");
        expectState(on);
    }
    driver->setEnableRagdoll(false);
    {
        SCOPED_TRACE("off again");
        expectState(off);
    }
}

TEST_F(RagdollTest, BodyAndLegsKeepTheUpperBodyRigid) {
    // The spine2 bone marks the split: it and the head below it stay kinematic, while the hips
    // above it are simulated.
    driver->setBodyAndLegsRagdoll(true);
    EXPECT_FALSE(hipsBody->isKinematic);
    EXPECT_TRUE(spineBody->isKinematic);
    EXPECT_TRUE(headBody->isKinematic);
    EXPECT_FALSE(animator->enabled());
    driver->setBodyAndLegsRagdoll(false);
    EXPECT_TRUE(hipsBody->isKinematic);
    EXPECT_TRUE(animator->enabled());

    // Cleared while the ragdoll is off, so the next call has no split point and must release the
    // bones together.
    driver->spine2.reset();
    driver->setBodyAndLegsRagdoll(true);
    EXPECT_TRUE(spineBody->isKinematic == false) << "without spine2 the whole ragdoll falls";
}

TEST_F(RagdollTest, ThrowsAndDragReachTheBones) {
    // The bones are kinematic until this call, and a kinematic body does not answer to a throw.
    driver->setEnableRagdoll(true);
    driver->setRigidBodysDrug(2.5f);
    for (RigidBody* b : {hipsBody, spineBody, headBody}) EXPECT_FLOAT_EQ(b->drag, 2.5f);
    EXPECT_FLOAT_EQ(carrier->drag, 0) << "the carrier is not under the animator";

    driver->throwTo({0, 4, 0});
    for (RigidBody* b : {hipsBody, spineBody, headBody}) EXPECT_NEAR(b->velocity().y, 4, 1e-4);
    // Reaches the head bone alone; the hips keep their x speed of 0 from the throw before.
    driver->throwHead({7, 0, 0});
    EXPECT_NEAR(headBody->velocity().x, 7, 1e-4);
    EXPECT_NEAR(hipsBody->velocity().x, 0, 1e-4);

    driver->head.reset();
    // With no head set the throw does nothing, so the speed stays 7 and does not become 9.
    driver->throwHead({9, 0, 0});
    EXPECT_NEAR(headBody->velocity().x, 7, 1e-4);
}

TEST(FullBodyIKTest, SceneFileSetsWeightsAndTargetsInRange) {
    engine::testing::Harness h;
    // The weights 3 and -1 lie outside 0 to 1 on purpose and must load as 1 and 0. The target
    // names a child that comes later in the text, so it can only be resolved once that object
    // exists.
    loadSceneText(h.scene(), R"({"name": "ik", "objects": [
        {"name": "rig", "components": [{"type": "FullBodyIK", "ikPositionWeight": 3,
          "rightHandEffector": {"target": "rig/grip", "positionWeight": 0.5, "rotationWeight": -1}}],
         "children": [{"name": "grip", "position": [1, 2, 3]}]}]})",
                  "ik.json");
    h.step();
    FullBodyIK* ik = h.component<FullBodyIK>("rig");
    ASSERT_NE(ik, nullptr);
    EXPECT_FLOAT_EQ(ik->getIKPositionWeight(), 1);
    EXPECT_FLOAT_EQ(ik->rightHandEffector.positionWeight, 0.5f);
    EXPECT_FLOAT_EQ(ik->rightHandEffector.rotationWeight, 0);
    ASSERT_TRUE(ik->rightHandEffector.target);
    EXPECT_EQ(ik->rightHandEffector.target->gameObject().name(), "grip");
    EXPECT_EQ(ik->effector("rightHand"), &ik->rightHandEffector);
    // A name is accepted with or without the "Effector" ending; an unknown one gives null.
    EXPECT_EQ(ik->effector("leftFootEffector"), &ik->leftFootEffector);
    EXPECT_EQ(ik->effector("tail"), nullptr);
    // The overall weight is 1 here, so the effector's own 0.5 comes through unchanged.
    EXPECT_FLOAT_EQ(ik->effectivePositionWeight(ik->rightHandEffector), 0.5f);

    // NaN fails every ordered comparison, so a plain clamp could let it through; it has to become
    // 0.
    ik->setIKPositionWeight(std::nanf(""));
    EXPECT_EQ(ik->getIKPositionWeight(), 0);
    FullBodyIK::setWeights(ik->leftHandEffector, 2, 0.25f);
    EXPECT_EQ(ik->leftHandEffector.positionWeight, 1);
    EXPECT_EQ(ik->leftHandEffector.rotationWeight, 0.25f);
}
