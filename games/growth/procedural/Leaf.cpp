/*
 * Grows a leaf once, through a delayed scale tween, and sways it around its resting angles
 * whenever UpdateManually is called. beginGrow records those angles, so it has to run before the
 * sway for the leaf to keep its own orientation.
 */
#include "games/growth/procedural/Leaf.h"

#include "framework/ui/Actions.h"
#include "framework/helpers/Utils.h"
#include "games/growth/procedural/TBranch.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"

using namespace engine;

namespace procedural {

void Leaf::start() {
    // Sway amplitude in degrees, a whole number; _timeRate sets the speed.
    _vibeRate = static_cast<float>(Random::range(0, 20));
    _timeRate = Random::range(1.0f, 3.0f);
}

void Leaf::beginGrow(float scale) {
    if (hasGrown) return;
    hasGrown = true;
    _originalAngles = transform().eulerAngles();
    // Varies the size: a scale of 1 ends between 0.5 and 1.
    const float s = scale * Random::range(0.5f, 1.0f);
    Ref<Leaf> self(this);
    Utils::runDelay(
        this,
        [self, s] {
            // The leaf may have been destroyed during the delay.
            if (!self) return;
            if (auto* tween = self->getComponent<Actions>()) {
                tween->scaleTo = Vector3(s);
                tween->runAction(false);
            }
        },
        delay);
}

void Leaf::UpdateManually() {
    // Time advances afterwards, so the first call has sin(0) and shows the resting pose.
    transform().setEulerAngles(_originalAngles + Vector3(0, 0, std::sin(_currentTime * _timeRate) * _vibeRate));
    _currentTime += Time::deltaTime();
}

// A component's "type" key names its class in scene files, so the leaf kind is "leafType" there.
void registerLeafTypes() {
    engine::registerType<Leaf>("Leaf")
        .field("branchPosition", &Leaf::branchPosition)
        .field("hasGrown", &Leaf::hasGrown)
        .field("delay", &Leaf::delay)
        .field("leafType", &Leaf::type)
        .field("branch", &Leaf::branch);
}

}  // namespace procedural
