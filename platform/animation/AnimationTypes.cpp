/*
 * Registers the Animator and Animation components by name, tying each field and method name to a
 * member pointer.
 */
#include "platform/Platform.h"
#include "platform/animation/Animation.h"
#include "platform/animation/Animator.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

void registerAnimationTypes() {
    registerType<Animator>("Animator")
        .field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("applyRootMotion", &Animator::applyRootMotion)
        .field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable)
        .method("rebind", &Animator::rebind);

    // play() is overloaded, so the cast is needed to pick the version without arguments; a bare
    // member pointer would be ambiguous.
    registerType<Animation>("Animation")
        .field("clip", &Animation::clip)
        .field("playAutomatically", &Animation::playAutomatically)
        .method("play", static_cast<bool (Animation::*)()>(&Animation::play))
        .method("stop", &Animation::stop);
}

}  // namespace engine
