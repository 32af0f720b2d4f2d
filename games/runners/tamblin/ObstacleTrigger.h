#pragma once
// A trigger that knocks a held body out of the hero's orbit: the body drops without a throw and returns
// to the default layer half a second later.
#include "platform/core/Component.h"

namespace tamblin {

class ObstacleTrigger : public engine::Behaviour {
public:
    void onTriggerEnter(engine::Collider& other) override;
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerObstacleTriggerTypes();

}  // namespace tamblin
