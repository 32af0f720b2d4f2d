/*
 * Computes the camera, step and contact numbers from the arguments alone and keeps no state; a
 * negative box count is treated as zero.
 */
#include "games/stacking/tottlen/TottlenRules.h"

#include <algorithm>
#include <cmath>

namespace tottlen::rules {

// Both terms give 7 at 14 boxes; 18 boxes give max(9, 11) = 11.
float followDepth(int boxes) {
    const float n = static_cast<float>(std::max(boxes, 0));
    return std::max(0.5f * n, n - 7.0f);
}

float fieldOfView(int boxes) { return std::min(2.0f * static_cast<float>(std::max(boxes, 0)) + 35.0f, 70.0f); }

float distanceAway(int boxes) {
    return std::min(static_cast<float>(std::max(boxes, 0)) / 30.0f, 1.0f) * 5.0f + 6.0f;
}

engine::Vector3 stepOffset(int i) {
    return (engine::math::left * 2.0f + engine::math::up) * static_cast<float>(i);
}

int impactClass(Layer layer, bool goingLeft, const engine::Vector3& normal) {
    if (layer == Layer::Other || (layer == Layer::Road && !goingLeft)) return 0;
    if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z)) return 0;
    if (engine::math::magnitude(normal) < 1e-6f) return 0;
    // The negated comparison makes an angle that is not a number count as ground as well.
    if (!(engine::math::angle(normal, engine::math::up) > kSideAngle)) return 0;
    return layer == Layer::Road ? 1 : 2;
}

}  // namespace tottlen::rules
