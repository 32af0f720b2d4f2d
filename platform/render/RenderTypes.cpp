#include "platform/Platform.h"

namespace engine {

void registerRenderTypes() {}

}  // namespace engine
