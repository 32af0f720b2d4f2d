/*
 * Hands a knife's hit on the box to whatever callback the level's set-up stored. The box keeps no
 * record of earlier hits.
 */
#include "games/shooting/carvenne/BonusBox.h"

#include "games/shooting/carvenne/Knife.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collision.h"

namespace carvenne {

void BonusBox::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || collision.gameObject->layer() != engine::LayerMask::nameToLayer("rocket")) return;
    Knife* knife = collision.gameObject->getComponentInParent<Knife>();
    if (!knife || knife->isDead) return;
    knife->still();
    // Each further live knife runs the callback again, so the callback itself has to cope with
    // repeats.
    if (_callback) _callback(*this);
}

void registerBonusBoxTypes() { engine::registerType<BonusBox>("carvenne.BonusBox").field("index", &BonusBox::index); }

}  // namespace carvenne
