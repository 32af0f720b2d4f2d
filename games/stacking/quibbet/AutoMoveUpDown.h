#pragma once
// A course piece that records, when it starts, its body, its height and its delay, and does nothing more.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class RigidBody;
class Transform;
}  // namespace engine

namespace quibbet {

class AutoMoveUpDown : public engine::Behaviour {
public:
    float height = 2;
    float delay = 0;
    float _origalY = 0;
    engine::Ref<engine::RigidBody> _rigidbody;
    float _waitTime = 0;
    int _mode = 1;
    float _time = 0;
    engine::Ref<engine::Transform> trans1;
    engine::Ref<engine::Transform> trans2;

    void start() override;
};

void registerAutoMoveUpDownTypes();

}  // namespace quibbet
