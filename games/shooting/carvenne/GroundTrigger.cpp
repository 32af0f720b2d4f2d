/*
 * Ends a knife's flight at the ground. Despite the name, it reacts to collisions and not to
 * trigger entries.
 */
#include "games/shooting/carvenne/GroundTrigger.h"

#include "games/shooting/carvenne/Knife.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collision.h"

namespace carvenne {

void GroundTrigger::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || collision.gameObject->layer() != engine::LayerMask::nameToLayer("rocket")) return;
    // No isDead test is needed: dead returns at once for a knife that is already dead.
    if (Knife* knife = collision.gameObject->getComponentInParent<Knife>()) knife->dead();
}

void registerGroundTriggerTypes() { engine::registerType<GroundTrigger>("carvenne.GroundTrigger"); }

}  // namespace carvenne
