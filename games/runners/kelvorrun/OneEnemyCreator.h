#pragma once
// Placeholder in a level template that puts an enemy runner with a random lance in its place.
#include "platform/core/Component.h"

namespace kelvorrun {

class OneEnemyCreator : public engine::Behaviour {
public:
    int maxPoleCount = 10;  // the enemy holds 5 to maxPoleCount - 1 poles

    void awake() override;
};

// Registers the component types of this header; listed in kelvorrun::registerGame.
void registerOneEnemyCreatorTypes();

}  // namespace kelvorrun
