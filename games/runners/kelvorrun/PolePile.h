#pragma once
// A pickup on the course that gives the player's runner its poles once.
#include "platform/core/Component.h"

namespace kelvorrun {

class PolePile : public engine::Behaviour {
public:
    int poleNumber = 5;  // poles given
    bool used = false;   // picked up already
};

// Registers the component types of this header; listed in kelvorrun::registerGame.
void registerPolePileTypes();

}  // namespace kelvorrun
