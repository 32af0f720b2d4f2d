// Level data files: any bytes decode to a level, to none, or give a LevelDataError.
#include <span>

#include "FuzzSupport.h"
#include "framework/loop/LevelData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::setUpOnce();
    try {
        auto level = LevelDataMngr::decodeLevelData(std::span<const unsigned char>(data, size), "fuzz");
        (void)level;
    } catch (const LevelDataError&) {
    }
    return 0;
}
