#pragma once
// Drives a character's animator from its motion: measures its speed, writes the integer parameter "state"
// (idle, moving, in the air) every frame, faces the horizontal motion, and offers fixed states, timed
// holds, a run to a point for the character's body, a ragdoll switch, throws and the full-body IK weight.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {
class Animator;
class RigidBody;
class TrailRenderer;
class FullBodyIK;
}  // namespace engine

class AnimatorUpdate : public engine::Behaviour {
public:
    // "state" values.
    static constexpr int IDLE = 17;
    static constexpr int AIM_IDLE = 14;
    static constexpr int CROUCH_IDLE = 16;
    static constexpr int SAD = 22;
    static constexpr int MOVE = 6;
    static constexpr int WALK = 5;
    static constexpr int IN_AIR = 7;
    static constexpr int ATTACK = 18;
    static constexpr int BE_ATTACKED = 21;
    static constexpr int DIE = 13;
    static constexpr int DEFEAT = 31;
    static constexpr int DANCE = 8;

    engine::Ref<engine::Animator> animator;     // own animator when unset at init
    engine::Ref<engine::RigidBody> rigidbody;   // own body when unset at init
    float waitTime = 0;                          // while above 0 the automatic updates hold
    float inAirCheckLength = 0.5f;               // length of the ground ray
    bool updateForward = true;                   // face the direction of horizontal motion
    int groundLayer = -1;                        // layer mask of the ground
    bool _updateAnimator = true;                 // automatic state updates on
    int _idleAnimateId = IDLE;
    int moveAnimateId = MOVE;
    int InAirAnimateId = IN_AIR;
    std::vector<float> defaultIKWeights{1, 1, 1};  // IK weight while idle, moving, in the air
    engine::Ref<engine::Transform> head;         // bone whose body throwHead kicks
    engine::Ref<engine::Transform> spine2;       // upper spine: stays rigid in setBodyAndLegsRagdoll
    engine::Ref<engine::Transform> inAirCheckPoint;  // origin of the ground ray; own transform when unset
    int _lastState = 0;                          // the "state" computed last
    engine::Ref<engine::TrailRenderer> trailRenderer;  // ground trail, detached from the character at init
    engine::Vector3 _currSpeed{0};
    engine::Vector3 _lastPosition{0};
    engine::Ref<engine::Transform> _lookAtTarget;
    bool _runTo = false;
    engine::Vector3 _targetPosition{0};
    std::function<void()> _callback;
    float _speed = 4;
    float _timeElpse = 0.2f;
    engine::Ref<engine::FullBodyIK> _ikComponent;
    bool _initialized = false;

    void start() override { init(); }
    void update() override;
    // The detached trail goes with the character.
    void onDestroy() override;

    // One-time set-up; later calls do nothing.
    void init();

    // Fixed states: automatic updates off, "state" = the value.
    void setState(int state);
    void dance(int state = DANCE) { setState(state); }
    void die() { setState(DIE); }
    void defeat() { setState(DEFEAT); }
    void sad() { setState(SAD); }
    void tripping() { setState(ATTACK); }
    // Held states: everything but the speed measurement holds for 1 s, then automatic updates resume.
    void attack();
    void beAttacked();
    // Also kicks the body upward by 10 units per second.
    void jumpAttack();
    // "jumpAttack" runs jumpAttack; any other name does nothing.
    void triggeAnimation(const std::string& name);
    void aimIdle() { _idleAnimateId = AIM_IDLE; }
    void sadIdle() { _idleAnimateId = SAD; }
    // Crouched idle, and automatic updates back on.
    void crouchIdle();
    // Automatic updates back on with the idle and move ids as they are: the measured state returns on
    // the next frame (the way back from setState and the fixed states).
    void resumeAutoUpdate() { _updateAnimator = true; }
    void walk(int state = WALK) { moveAnimateId = state; }

    // Orders a run to the point (in x and z) at `speed`; `callback` is called on arrival.
    void runTo(const engine::Vector3& position, std::function<void()> callback = nullptr, float speed = 4);
    void cancelRunTo();
    void lookAt(engine::Transform* target) { _lookAtTarget = target; }
    void cancelLookAt() { _lookAtTarget.reset(); }

    // Plays the animator state named `animation` from normalized time `time` and evaluates it at once.
    void setToFrame(const std::string& animation, float time);
    void setSpeed(float speed);

    // Ragdoll on: the bones' bodies fall, the animator stops, the carrier body freezes, the bones'
    // colliders replace the character's own, and the IK lets go. Off reverses each step.
    void setEnableRagdoll(bool enabled);
    // Ragdoll on with the bodies from `spine2` down made kinematic again (hips and legs fall).
    void setBodyAndLegsRagdoll(bool value);
    // Linear drag of every body of the animator's object and below.
    void setRigidBodysDrug(float drug);
    // Velocity of every body of the animator's object and below, except `rigidbody`.
    void throwTo(const engine::Vector3& velocity);
    // Velocity of the body on `head`.
    void throwHead(const engine::Vector3& velocity);
    // The IK solver's position weight, when there is an IK component.
    void setIKWeight(float weight);
    void setIKEnabled(bool enabled);
    // Colliders on this object, except any on the animator's object.
    void setCollidersEnabled(bool enabled);
    // Non-trigger colliders of the animator's object's descendants (not the animator's object itself).
    void setChildrenCollidersEnabled(bool enabled);

    // The state test: idle, moving or in the air from the measured speed and the ground ray; keeps the
    // IK weight in line and stores the result in _lastState.
    int getState();

private:
    void setAnimatorState(int state);
    float ikWeightAt(std::size_t index) const;
    engine::GameObject* animatorObject() const;
};

// Registers AnimatorUpdate.
// Registers the component types of this header; listed in registerFrameworkTypes.
void registerAnimatorUpdateTypes();
