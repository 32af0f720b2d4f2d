#pragma once
// Puts the engine's time scale back to 1 at every press and every release.
#include "platform/core/Component.h"

namespace tamblin {

class TouchSlowDown : public engine::Behaviour {
public:
    void update() override;
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerTouchSlowDownTypes();

}  // namespace tamblin
