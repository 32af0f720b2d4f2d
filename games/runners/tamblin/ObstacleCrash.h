#pragma once
// The breakable-obstacle slot: holds the object to break and its shatter component; its contact handler
// and crash() do nothing.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace engine {
class Fracture;
}

namespace tamblin {

class ObstacleCrash : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> crashObject;
    engine::Ref<engine::Fracture> fracture;

    void crash() {}
    void onCollisionEnter(const engine::Collision&) override {}
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerObstacleCrashTypes();

}  // namespace tamblin
