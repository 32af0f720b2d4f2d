#include "games/runners/tamblin/ObstacleTrigger.h"

#include "games/runners/tamblin/ForcePower.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

using namespace engine;

namespace tamblin {

void ObstacleTrigger::onTriggerEnter(Collider& other) {
    // A held body is known by its own object (the one with the body, where the collider may sit below).
    RigidBody* body = other.attachedRigidbody();
    GameObject& obj = body ? body->gameObject() : other.gameObject();
    if (obj.layer() != LayerMask::nameToLayer("person")) return;
    if (ForcePower* power = obj.getComponentInParent<ForcePower>()) power->detachFromPerson(&obj);
}

void registerObstacleTriggerTypes() { engine::registerType<ObstacleTrigger>("tamblin.ObstacleTrigger"); }

}  // namespace tamblin
