#include "platform/Platform.h"

#include "platform/core/TypeRegistry.h"

namespace engine {

void registerCoreTypes() { registerType<Transform>("Transform"); }

void registerPlatformTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerCoreTypes();
    registerPhysicsTypes();
    registerRenderTypes();
    registerUiTypes();
    registerAnimationTypes();
    registerAudioTypes();
    registerPackageTypes();
}

}  // namespace engine
