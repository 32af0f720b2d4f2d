#pragma once
// The dump: a marker whose child "garbage_pos" is where the truck throws its load.
#include "platform/core/Component.h"

namespace engine {
class Transform;
}

namespace haulden {

class Mall : public engine::Behaviour {
public:
    // Its child "garbage_pos", or its own transform without one.
    engine::Transform& garbagePos() const;
};

void registerMallTypes();

}  // namespace haulden
