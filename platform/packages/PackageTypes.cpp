#include "platform/Platform.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/packages/Spline.h"

namespace engine {

void registerPackageTypes() {
    registerFullBodyIKTypes();
    registerSplineTypes();
}

}  // namespace engine
