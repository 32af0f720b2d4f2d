#pragma once
// Nine alignment positions in a rectangle, upper-left to lower-right.
#include <string>
#include <vector>

namespace engine {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

// Horizontal fraction (0 left, 0.5 centre, 1 right) and vertical fraction (0 top, 0.5 middle, 1 bottom).
// The anchors' names in files, in the order of the enumeration.
inline const std::vector<std::string> kTextAnchorNames = {"UpperLeft",   "UpperCenter", "UpperRight",
                                                          "MiddleLeft",  "MiddleCenter", "MiddleRight",
                                                          "LowerLeft",   "LowerCenter", "LowerRight"};

inline float anchorX(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
inline float anchorYFromTop(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

}  // namespace engine
