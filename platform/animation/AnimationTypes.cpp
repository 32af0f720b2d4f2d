#include "platform/Platform.h"

namespace engine {

void registerAnimationTypes() {}

}  // namespace engine
