/*
 * Hands a box to the climber who touches it. The first collider to enter uses the trigger up; if
 * it belongs to a living StackPerson, the box becomes solid, goes to addBox, and a score message
 * and a "+1" tip follow.
 */
#include "games/stacking/tottlen/BoxTrigger.h"

#include "framework/helpers/Utils.h"
#include "games/stacking/tottlen/StackPerson.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

namespace tottlen {

void BoxTrigger::enter(engine::Collider& other) {
    if (disEnabledTrigger) return;
    disEnabledTrigger = true;
    StackPerson* person = other.gameObject().getComponentInParent<StackPerson>();
    // A fallen climber's ragdoll uses the box up but picks nothing.
    if (!person || person->isDead) return;
    engine::Ref<BoxTrigger> me(this);
    if (auto* own = getComponent<engine::Collider>()) own->isTrigger = false;
    person->addBox(&transform());
    if (engine::GameObject* canvas = Utils::getCanvasObject()) canvas->trySendMessage("onScore");
    // The calls above run other code that may destroy this box, and the tip needs its transform,
    // so the Ref is checked first.
    if (!me) return;
    if (engine::GameObject* tip = Utils::tipTextWorldSpace(transform().position() + engine::math::left * 2.0f, "+1", {},
                                                           1, 0, "78f300"))
        tip->transform().setLocalScale(engine::Vector3(2));
}

void registerBoxTriggerTypes() {
    engine::registerType<BoxTrigger>("tottlen.BoxTrigger").field("disEnabledTrigger", &BoxTrigger::disEnabledTrigger);
}

}  // namespace tottlen
