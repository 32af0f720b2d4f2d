/*
 * Registers a marker without behaviour; ForcePower::gather just tests for its presence.
 */
#include "games/runners/tamblin/ForceElement.h"

#include "platform/core/TypeRegistry.h"

namespace tamblin {

void registerForceElementTypes() { engine::registerType<ForceElement>("tamblin.ForceElement"); }

}  // namespace tamblin
