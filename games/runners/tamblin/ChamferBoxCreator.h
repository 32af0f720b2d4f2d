#pragma once
// Replaces its own box with a rounded-edge one: when created, an object with a rounded box the size of its
// local scale, at its world pose, drawn with its renderer's material, beside it; its own renderer goes off.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace tamblin {

class ChamferBoxCreator : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> chamferBoxParent;
    void awake() override;
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerChamferBoxCreatorTypes();

}  // namespace tamblin
