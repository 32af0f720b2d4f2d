#pragma once
// A surface that kills robots: a robot whose own object touches it or enters it dies (no grey skin).
#include "platform/core/Component.h"

namespace tamblin {

class DeathTrigger : public engine::Behaviour {
public:
    void onCollisionEnter(const engine::Collision& collision) override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    void kill(engine::Collider* other);
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerDeathTriggerTypes();

}  // namespace tamblin
