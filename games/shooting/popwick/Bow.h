#pragma once
// The player's bow: while the finger is held a bullet sits on it and inflates its balloon; a release
// shoots it at the aimed point. Its string is drawn every frame between the two tips and the nock.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace popwick {

class BallBullet;

class Bow : public engine::Behaviour {
public:
    static constexpr const char* BULLET_TEMPLATE = "popwick/prefabs/bullet";
    static constexpr const char* SHOOT_SOUND = "audio/bow_shoot";

    engine::Ref<engine::Transform> pt1, pt2, pt3;
    engine::Ref<engine::Transform> line1, line2;
    engine::Ref<engine::Transform> arrow;
    engine::Ref<engine::Transform> emitter;
    engine::Ref<BallBullet> _bullet;
    int _arrowMode = 0;
    int _speedLevel = 1;
    float _speedRate = 1;

    // Reads "speed_level" and returns the shot speed for it.
    float getSpeedByLevel();
    void draw();
    void shoot();
    void setArrowMode(int mode);
    // Puts a bullet on the bow when none is held, then inflates its balloon.
    void inflectTheBullet();
    void shootToPosition(const engine::Vector3& position);
    BallBullet* heldBullet() const;

    void update() override;
    void fixedUpdate() override;

private:
    void stretch(engine::Transform* line, engine::Transform* tip);
};

void registerBowTypes();

}  // namespace popwick
