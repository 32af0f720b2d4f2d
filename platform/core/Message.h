#pragma once
// Arguments of named messages and bound event calls.
#include <string>
#include <variant>

#include "platform/core/Object.h"

namespace engine {

// none, int, float, text, or an object (a game object, a component such as a collider or a tween).
using MessageArg = std::variant<std::monostate, int, float, std::string, Object*>;

}  // namespace engine
