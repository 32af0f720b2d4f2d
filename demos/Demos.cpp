#include "demos/Demos.h"

#include "demos/packages/PackagesDemo.h"
#include "demos/template/TemplateDemoMain.h"
#include "platform/core/SceneRegistry.h"

namespace demos {

void registerDemos() {
    templatedemo::registerTemplateDemoMainTypes();
    packagesdemo::registerPackagesDemoTypes();
    engine::registerScene({"tests", "template", "template/scene", "Template level loop: tap, steer, reach the goal"});
    engine::registerScene({"tests", "core_test", "tests/core_scene", "Engine core test scene"});
    engine::registerScene({"tests", "render_test", "tests/render_scene", "Renderer test scene: primitives, line, particles"});
    engine::registerScene({"tests", "packages_test", "tests/packages_scene", "Engine packages: fracture, puppet, rope, cloth, morph, text, shapes"});
}

}  // namespace demos
