#include "platform/Platform.h"

namespace engine {

void registerPhysicsTypes() {}

}  // namespace engine
