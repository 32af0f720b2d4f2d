#pragma once
// A bullet with the balloon tied to it. Held on the bow it inflates the balloon; shot, it flies and
// sphere-casts ahead every physics step; at the first hit it locks onto what it struck and the
// balloon is sent up, carrying a limp attacker away. In arrow mode it has no balloon and pops the
// balloons hanging on "dots".
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collision.h"

namespace engine {
class RigidBody;
}

namespace fistrel {
class Balloon;
}

namespace popwick {

class BallBullet : public engine::Behaviour {
public:
    static constexpr const char* BALLOON_TEMPLATE = "popwick/prefabs/balloon";
    static constexpr const char* HIT_SOUND = "audio/arrow_hit";
    static constexpr float CAST_RADIUS = 0.03f;
    static constexpr float CAST_LENGTH = 0.5f;

    engine::Ref<engine::RigidBody> _rigidbody;
    bool _hasConnected = false;
    engine::Ref<fistrel::Balloon> _balloon;
    int _arrowMode = 0;
    int _sizeLevel = 1;
    float _sizeRate = 1;
    float _currSize = 1;
    bool _initialized = false;
    engine::Vector3 prevpos{0};

    void init();
    float getSizeByLevel() const;
    void setArrowMode(int mode);
    // One frame of holding: ties a balloon on the first call, then grows it by the frame time.
    void inflectBalloon();
    void processCollision(const engine::RaycastHit& hit);
    // Locks the bullet onto `r` (in place when r is none).
    void connectWithObject(engine::RigidBody* r);
    void showTrail(bool show = true);
    fistrel::Balloon* getBalloon() const;

    // Bullets woken and not yet through onDestroy, in any scene (none: there is nothing to clear).
    static int liveCount() { return s_live; }

    void awake() override { ++s_live; }
    void start() override { init(); }
    void fixedUpdate() override;
    void onDestroy() override { --s_live; }

private:
    static inline int s_live = 0;
};

void registerBallBulletTypes();

}  // namespace popwick
