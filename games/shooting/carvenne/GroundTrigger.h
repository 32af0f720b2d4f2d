#pragma once
// The ground: every knife touching it dies.
#include "platform/core/Component.h"

namespace carvenne {

class GroundTrigger : public engine::Behaviour {
public:
    void onCollisionEnter(const engine::Collision& collision) override;
};

void registerGroundTriggerTypes();

}  // namespace carvenne
