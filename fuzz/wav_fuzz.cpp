// WAV files: any bytes decode to a usable clip or to none with a reason.
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto clip = engine::AudioClip::fromWav(fuzz::bytes(data, size), "audio/fuzz", &error);
    if (!clip && error.empty()) std::abort();
    if (clip && !(clip->length() >= 0)) std::abort();
    return 0;
}
