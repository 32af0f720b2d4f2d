#pragma once
// A gatherable prop: when created, every object with a mesh renderer in its hierarchy (itself included)
// gets, where missing, a kinematic rigid body, a convex mesh collider and a ForceElement.
#include "platform/core/Component.h"

namespace tamblin {

class ElementFurniture : public engine::Behaviour {
public:
    void awake() override;
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerElementFurnitureTypes();

}  // namespace tamblin
