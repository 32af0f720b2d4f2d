#pragma once
// A hash map keyed by std::string that finds by std::string_view without building a string.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

struct StringKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
};

template <class Value>
using StringMap = std::unordered_map<std::string, Value, StringKeyHash, std::equal_to<>>;

}  // namespace engine
