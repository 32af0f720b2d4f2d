// Scene and template files: any bytes load or give an AssetError, and a failed load leaves nothing behind.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/assets/Resources.h"
#include "platform/core/AssetError.h"
#include "platform/core/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUpOnce();
    const std::string text = fuzz::text(data, size);
    {
        engine::Scene scene("fuzz", false);
        try {
            engine::loadSceneText(scene, text, "fuzz.json");
        } catch (const engine::AssetError&) {
            if (scene.objectCount() != 0) std::abort();
        }
    }
    {
        engine::Scene scene("fuzz", false);
        try {
            engine::loadTemplateInto(scene, text, "fuzz/template.json");
        } catch (const engine::AssetError&) {
            if (scene.objectCount() != 0) std::abort();
        }
    }
    return 0;
}
