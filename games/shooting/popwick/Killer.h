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

    // The ragdoll: the jointed parts (bodies on "enemy") below the child "puppet", pinned to the
    // animated target "target" (an Animator with "state" and a walking body). Held on the pose while
    // the pin weight is at least 1, a loose ragdoll below that.
    struct Puppet {
        std::vector<engine::Ref<engine::RigidBody>> parts;
        std::vector<engine::Vector3> offsets;          // part positions in the target's space
        std::vector<engine::Quaternion> turns;         // part rotations relative to the target
        engine::Ref<engine::Animator> targetAnimator;  // on the target, which also carries its body
        float pinWeight = 1;
        bool pinned() const { return pinWeight >= 1; }
    };

    int _mode = Idle;
    Puppet _ragdollPuppet;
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

    void start() override;
    void update() override;
    void fixedUpdate() override;

    engine::Animator* targetAnimator() const;
    engine::RigidBody* targetBody() const;

private:
    void setPin(float w);
    void setState(int state);
    bool _started = false;
};

void registerKillerType();

}  // namespace popwick
