#include "platform/Platform.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/packages/PaperFold.h"
#include "platform/packages/Spline.h"

namespace engine {

void registerPackageTypes() {
    registerFullBodyIKTypes();
    registerPaperFoldTypes();
    registerSplineTypes();
}

}  // namespace engine
