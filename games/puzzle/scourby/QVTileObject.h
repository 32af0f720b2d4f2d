#pragma once
// A breakable tile of the wall: the first touch of the saw reports "onTileCollided" to "Canvas" and
// knocks the tile (type 0) or its child "0" (types 1 and 2) off the wall; type 2 takes a random colour.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class RigidBody;
}

namespace scourby {

class QVSaw;

class QVTileObject : public engine::Behaviour {
public:
    static constexpr float kFlyTime = 3;

    int type = 0;
    engine::Ref<engine::RigidBody> _rigidbody;
    bool _hasColliderWithSaw = false;

    void triggerWithSaw(QVSaw& saw);

    void start() override;
};

void registerQVTileObjectTypes();

}  // namespace scourby
