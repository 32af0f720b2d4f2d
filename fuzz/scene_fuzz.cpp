// Scene and template files: any bytes load or give an AssetError, a failed load leaves nothing behind, and a
// scene that loads runs a few frames.
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "framework/Framework.h"
#include "platform/assets/Resources.h"
#include "platform/core/AssetError.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/testing/Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::testing::Harness* h = [] {
        auto* harness = new engine::testing::Harness();
        registerFrameworkTypes();
        return harness;
    }();
    fuzz::setUpOnce();
    const std::string text = fuzz::text(data, size);
    {
        engine::Scene scene("fuzz", false);
        try {
            engine::loadTemplateInto(scene, text, "fuzz/template.json");
        } catch (const engine::AssetError&) {
            if (scene.objectCount() != 0) std::abort();
        }
    }
    h->engine().setScene(std::make_unique<engine::Scene>("fuzz", true));
    try {
        engine::loadSceneText(h->scene(), text, "fuzz.json");
    } catch (const engine::AssetError&) {
        if (h->scene().objectCount() != 0) std::abort();
        return 0;
    }
    h->step(3);
    return 0;
}
