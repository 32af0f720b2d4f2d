#include "demos/Demos.h"

#include "framework/Framework.h"
#include "platform/core/SceneRegistry.h"

namespace demos {

void registerDemos() {
    registerFrameworkTypes();
    engine::registerScene({"tests", "core_test", "tests/core_scene", "Engine core test scene"});
}

}  // namespace demos
