#include "platform/Platform.h"

namespace engine {

void registerUiTypes() {}

}  // namespace engine
