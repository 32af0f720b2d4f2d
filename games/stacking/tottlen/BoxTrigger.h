#pragma once
// A box lying on the road. The first collider that enters its trigger uses it up, whoever it belongs to;
// when that collider is a living climber's, the box turns solid, joins his stack, reports "onScore" to
// "Canvas" and shows a green "+1".
#include "platform/core/Component.h"

namespace tottlen {

class BoxTrigger : public engine::Behaviour {
public:
    bool disEnabledTrigger = false;

    // What entering does with a collider (also how tests drive it).
    void enter(engine::Collider& other);
    void onTriggerEnter(engine::Collider& other) override { enter(other); }
};

// Registers the component types of this header; listed in tottlen::registerGame.
void registerBoxTriggerTypes();

}  // namespace tottlen
