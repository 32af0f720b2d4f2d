#pragma once
// A debris piece of a house. Workers carry it to the truck, the truck stores it and empties it at the
// dump; its state sets its body and colliders for each of those.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class RigidBody;
}

namespace haulden {

class WalkMan : public engine::Behaviour {
public:
    enum State : int { Carried = 1, Dumped = 2, Stored = 3 };

    bool _initialized = false;
    engine::Ref<engine::RigidBody> _rigidbody;
    float _originalMass = 1;
    // Its scale at init, which it gets back when thrown out at the dump.
    engine::Vector3 _originalScale{1};
    // Taken by the truck (on its way in or stored): it is never delivered or picked up again.
    bool _delivered = false;

    void start() override { init(); }
    // Once: takes its body, that body's mass and its own scale.
    void init();
    // Loose (its body not kinematic), not yet taken by the truck, and active.
    bool canBeCarried() const;
    // Its own colliders and every collider below it.
    void setChildrenColliderEnabled(bool enabled);
    // Replaces its own and every child collider by one box around its mesh (a unit box without one).
    void changeColliderToBoxCollider();
    // Carried: kinematic, no gravity, mass 0, active, colliders off. Dumped: loose with its own mass and one
    // box collider. Stored: loose with its own mass, inactive, colliders off. Other values: nothing.
    void setState(int state);
};

void registerWalkManTypes();

}  // namespace haulden
