#include "platform/Platform.h"

namespace engine {

void registerPackageTypes() {}

}  // namespace engine
