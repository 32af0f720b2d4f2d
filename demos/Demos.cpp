/*
 * Registers the component types of three demo modules, then five scene entries. A caller runs
 * registerDemos() before it loads a demo scene, as the dialogs scene test does.
 */
#include "demos/Demos.h"

#include "demos/characters/CharacterGallery.h"
#include "demos/packages/PackagesDemo.h"
#include "demos/template/TemplateDemoMain.h"
#include "platform/core/SceneRegistry.h"

namespace demos {

void registerDemos() {
    templatedemo::registerTemplateDemoMainTypes();
    characterdemo::registerCharacterGalleryTypes();
    packagesdemo::registerPackagesDemoTypes();
    // Each entry holds "tests", a short name, the scene's path and a description; name and path
    // may differ, as in "core_test" and "tests/core_scene".
    engine::registerScene({"tests", "template", "template/scene", "Template level loop: tap, steer, reach the goal"});
    engine::registerScene({"tests", "core_test", "tests/core_scene", "Engine core test scene"});
    engine::registerScene({"tests", "render_test", "tests/render_scene", "Renderer test scene: primitives, line, particles"});
    engine::registerScene({"tests", "packages_test", "tests/packages_scene", "Engine packages: fracture, puppet, rope, cloth, morph, text, shapes"});
    engine::registerScene({"tests", "characters", "tests/characters", "The shared humanoid: its clips and its ragdoll"});
}

}  // namespace demos
