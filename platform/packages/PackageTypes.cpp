#include "platform/Platform.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/packages/Spline.h"
#include "platform/packages/SplineFollower.h"

namespace engine {

void registerPackageTypes() {
    registerFullBodyIKTypes();
    registerSplineTypes();
    registerSplineFollowerTypes();
}

}  // namespace engine
