#pragma once
// Marks a body the hero's force power may gather: only bodies whose own object carries one are taken.
#include "platform/core/Component.h"

namespace tamblin {

class ForceElement : public engine::Behaviour {};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerForceElementTypes();

}  // namespace tamblin
