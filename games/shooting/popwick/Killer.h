#pragma once
// An attacker: a ragdoll puppet pinned to an animated target body that walks at the player. A
// bullet's hit makes it go limp and stagger; once its head has risen more than 4 above where it
// started it has flown away for good.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {
class Animator;
class RagdollPuppet;
class RigidBody;
}  // namespace engine

namespace popwick {

class BallBullet;

class Killer : public engine::Behaviour {
public:
    enum Mode : int { Idle = 0, Hit = 1, Walking = 2, FlownAway = -1 };
    static constexpr float FLY_AWAY_RISE = 4;
    static constexpr float WALK_SPEED = 0.5f;
    static constexpr float FOOT_RAY = 0.1f;

    int _mode = Idle;
    // On the child "puppet": the jointed parts (bodies on "enemy") follow the animated target "target",
    // an Animator with "state" on the body that walks.
    engine::Ref<engine::RagdollPuppet> _ragdollPuppet;
    engine::Ref<engine::Transform> moveTarget;
    engine::Ref<engine::Transform> head;
    std::vector<engine::Ref<engine::Transform>> feet;
    engine::Vector3 _originPosition{0};
    bool _flyAway = false;
    bool isCatched = false;
    float _pinWeight = 2;
    float _waitTime = 0;

    bool isFlyAway() const { return _flyAway; }
    void setMode(int m) { _mode = m; }
    void onHitByBullet(BallBullet& b);
    // True when no foot's short downward ray meets the ground (no feet: standing).
    bool isStanding() const;
    // The puppet holds the animated pose (false: a loose ragdoll).
    bool isPinned() const;

    void start() override;
    void update() override;

    engine::Animator* targetAnimator() const;
    engine::RigidBody* targetBody() const;

private:
    void setPin(float w);
    void setState(int state);
    bool _started = false;
};

void registerKillerTypes();

}  // namespace popwick
