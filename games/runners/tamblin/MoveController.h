#pragma once
// Walks the hero by dragging: the drag from the press point, in canvas units and turned into the world by
// `alignTransform`, is the walking velocity (0.05 units per second a canvas unit, at most 5), kept until
// the finger is lifted; gravity keeps acting on the vertical.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class RigidBody;
}

namespace tamblin {

class MoveController : public engine::Behaviour {
public:
    bool enabledInteraction = false;
    // Its orientation and scale turn the drag into the world; unset: world axes.
    engine::Ref<engine::Transform> alignTransform;
    engine::Ref<engine::RigidBody> _rigidbody;
    engine::Vector3 _downPoint{0};
    engine::Vector3 _direction{0};

    // The world walking velocity of a drag of `drag` canvas units (z unused).
    engine::Vector3 velocityForDrag(const engine::Vector2& drag) const;

    void start() override;
    void update() override;
};

// Registers the component types of this header; listed in tamblin::registerGame.
void registerMoveControllerTypes();

}  // namespace tamblin
