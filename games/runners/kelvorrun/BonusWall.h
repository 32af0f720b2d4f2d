#pragma once
// A bonus wall at the end of a course and the contact relay on each of its two halves. The first runner
// that touches a half breaks the wall: the half's value and the wall's rate go to the controller on
// "Canvas", and the runner drops two poles into it.
#include "platform/core/Component.h"

namespace engine {
class Collider;
}

namespace kelvorrun {

class BonusWall;

// Reports every contact with its object (trigger or solid) to the wall it belongs to.
class ColliderCallback : public engine::Behaviour {
public:
    int tag = 0;  // the half's bonus value
    engine::Ref<BonusWall> wall;  // set by the wall's awake; none: contacts are dropped

    void onTriggerEnter(engine::Collider& other) override;
    void onCollisionEnter(const engine::Collision& collision) override;
};

class BonusWall : public engine::Behaviour {
public:
    float rate = 1;        // reward multiplier, set by the controller
    bool _isDown = false;  // broken: pays no more

    // One random half is worth 2, the other 1.
    void awake() override;
    void proccessEnter(engine::Collider& other, ColliderCallback& half);
    // Plays the wall's break tween.
    void runAction();
};

// Registers the component types of this header; listed in kelvorrun::registerGame.
void registerBonusWallTypes();

}  // namespace kelvorrun
