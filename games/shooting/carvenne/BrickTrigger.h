#pragma once
// A brick in the flight path: the first live knife entering it dies and the brick's half "1" falls away;
// later knives pass.
#include "platform/core/Component.h"

namespace carvenne {

class BrickTrigger : public engine::Behaviour {
public:
    bool broken = false;

    void dropHalf();
    void onTriggerEnter(engine::Collider& other) override;
};

void registerBrickTriggerTypes();

}  // namespace carvenne
