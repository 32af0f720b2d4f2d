// Animator controller files: any bytes parse or give an AssetError.
#include "FuzzSupport.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/AssetError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUpOnce();
    try {
        auto c = engine::AnimatorController::parse(fuzz::text(data, size), "fuzz.json");
        (void)c;
    } catch (const engine::AssetError&) {
    }
    return 0;
}
