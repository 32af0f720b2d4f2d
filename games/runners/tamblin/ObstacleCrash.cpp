/*
 * Registers ObstacleCrash with its two references, so that both can be set by field name from
 * scene data.
 */
#include "games/runners/tamblin/ObstacleCrash.h"

#include "platform/core/TypeRegistry.h"
#include "platform/packages/Fracture.h"

namespace tamblin {

void registerObstacleCrashTypes() {
    engine::registerType<ObstacleCrash>("tamblin.ObstacleCrash")
        .field("crashObject", &ObstacleCrash::crashObject)
        .field("fracture", &ObstacleCrash::fracture);
}

}  // namespace tamblin
