/*
 * Lets a brick stop a single knife. The broken flag is set before the knife dies and the half
 * drops, and from then on every entry is turned away at the first test.
 */
#include "games/shooting/carvenne/BrickTrigger.h"

#include "games/shooting/carvenne/Knife.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace carvenne {

void BrickTrigger::dropHalf() {
    // A brick with no child "1", or whose half has no rigid body, still breaks; nothing falls.
    engine::Transform* half = transform().find("1");
    auto* body = half ? half->gameObject().getComponent<engine::RigidBody>() : nullptr;
    if (!body) return;
    // While kinematic the half ignores forces and gravity, so this is cleared before the push
    // along negative z.
    body->isKinematic = false;
    body->setVelocity(engine::Vector3(0, 0, 1) * -1.0f);
}

void BrickTrigger::onTriggerEnter(engine::Collider& other) {
    if (broken || other.gameObject().layer() != engine::LayerMask::nameToLayer("rocket")) return;
    Knife* knife = other.gameObject().getComponentInParent<Knife>();
    if (!knife || knife->isDead) return;
    broken = true;
    knife->dead();
    dropHalf();
}

void registerBrickTriggerTypes() {
    engine::registerType<BrickTrigger>("carvenne.BrickTrigger").field("broken", &BrickTrigger::broken).method("dropHalf", &BrickTrigger::dropHalf);
}

}  // namespace carvenne
