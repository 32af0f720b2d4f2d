/*
 * Fires the stored callback when an enemy-layer collider enters the body, unless its attacker has
 * flown away.
 */
#include "games/shooting/popwick/Me.h"

#include "games/shooting/popwick/Bow.h"
#include "games/shooting/popwick/Killer.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

using namespace engine;

namespace popwick {

void Me::onTriggerEnter(Collider& other) {
    if (!_callback || other.gameObject().layer() != LayerMask::nameToLayer("enemy")) return;
    Killer* k = other.gameObject().getComponentInParent<Killer>();
    if (k && k->isFlyAway()) return;
    // Taken out and cleared before the call, so a callback set from inside cb() is kept.
    auto cb = std::move(_callback);
    _callback = nullptr;
    cb();
}

void registerMeTypes() { registerType<Me>("popwick.Me").field("bow", &Me::bow); }

}  // namespace popwick
