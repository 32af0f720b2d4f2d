#pragma once
// Shared set-up of the fuzz targets: the engine's types registered once, the log kept quiet and short.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"

namespace fuzz {

inline void setUpOnce() {
    static bool done = [] {
        engine::registerPlatformTypes();
        engine::loadProjectSettings();
        engine::Log::setEcho(false);
        return true;
    }();
    (void)done;
    engine::Log::clear();
}

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

inline std::vector<unsigned char> bytes(const std::uint8_t* data, std::size_t size) {
    return std::vector<unsigned char>(data, data + size);
}

}  // namespace fuzz
