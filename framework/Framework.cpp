#include "framework/Framework.h"

#include "platform/Platform.h"

void registerFrameworkTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::registerPlatformTypes();
}
