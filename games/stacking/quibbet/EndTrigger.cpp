#include "games/stacking/quibbet/EndTrigger.h"

#include "games/stacking/quibbet/FlipCup.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

namespace quibbet {

void EndTrigger::enter(engine::Collider& other) {
    if (_hasEntered) return;
    FlipCup* cup = other.gameObject().getComponentInParent<FlipCup>();
    if (!cup) return;
    _hasEntered = true;
    // The callback may rebuild the level: copy it so it outlives this trigger while it runs.
    Callback cb = _callback;
    if (cb) cb(*cup, *this);
}

void registerEndTriggerTypes() {
    engine::registerType<EndTrigger>("quibbet.EndTrigger").field("_hasEntered", &EndTrigger::_hasEntered);
}

}  // namespace quibbet
