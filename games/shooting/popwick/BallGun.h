#pragma once
// A plain launcher: holds a bullet at its own pose, inflates it and shoots it at a point at speed 10,
// without sound or bow animation.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace popwick {

class BallBullet;

class BallGun : public engine::Behaviour {
public:
    static constexpr float SPEED = 10;
    engine::Ref<BallBullet> _bullet;

    void inflectTheBullet();
    void shootToPosition(const engine::Vector3& p);
    void fixedUpdate() override;
};

void registerBallGunTypes();

}  // namespace popwick
