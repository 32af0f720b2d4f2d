#pragma once
// A robot spawner placed in a level: hides its own renderer and creates `count` robots at random points of
// a disc whose diameter is its x scale, at its own height, beside itself.
#include "platform/core/Component.h"

namespace tamblin {

class RobotCreator : public engine::Behaviour {
public:
    int count = 1;
    bool _initialized = false;

    // Once: hides the renderer, then createRobots.
    void init();
    void createRobots();
    void start() override { init(); }
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerRobotCreatorTypes();

}  // namespace tamblin
