/*
 * Turns a contact on the enemy layer into a catch: the attacker found above the collider is
 * marked, recorded, and paid for through the game's main script.
 */
#include "games/shooting/popwick/CageSensor.h"

#include "framework/helpers/Utils.h"
#include "games/shooting/popwick/Killer.h"
#include "games/shooting/popwick/Popwick.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

using namespace engine;

namespace popwick {

void CageSensor::onTriggerEnter(Collider& other) {
    if (other.gameObject().layer() != LayerMask::nameToLayer("enemy")) return;
    Killer* k = other.gameObject().getComponentInParent<Killer>();
    // Several parts of one attacker can enter; only the first pays.
    if (!k || killers.count(k)) return;
    k->isCatched = true;
    killers.emplace(k, Ref<Killer>(k));
    if (auto* main = Utils::getMainScript<Popwick>()) main->onGetCoinsMessage(other.transform().position(), 1);
}

void registerCageSensorTypes() { registerType<CageSensor>("popwick.CageSensor"); }

}  // namespace popwick
