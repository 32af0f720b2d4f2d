#pragma once
// A hazard of the course drawn as magma: a runner whose body touches it dies.
#include "platform/core/Component.h"

namespace kelvorrun {

class DeathArea : public engine::Behaviour {
public:
    static constexpr const char* MAGMA_TEMPLATE = "kelvorrun/prefabs/magma";

    // Replaces its children with the magma look and hides its own renderer.
    void awake() override;
    void onCollisionEnter(const engine::Collision& collision) override;
};

// Registers the component types of this header; listed in kelvorrun::registerGame.
void registerDeathAreaTypes();

}  // namespace kelvorrun
