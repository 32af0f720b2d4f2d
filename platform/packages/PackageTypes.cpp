#include "platform/Platform.h"
#include "platform/packages/FullBodyIK.h"

namespace engine {

void registerPackageTypes() {
    registerFullBodyIKTypes();
}

}  // namespace engine
