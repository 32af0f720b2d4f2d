#pragma once
// An empty marker on the models of the cup game's scenes.
#include "platform/core/Component.h"

namespace quibbet {

class ModelInfo : public engine::Behaviour {};

void registerModelInfoTypes();

}  // namespace quibbet
