#pragma once
// A scene, template or asset file that cannot be used: names the file, the position and what was expected.
#include <stdexcept>

namespace engine {

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
