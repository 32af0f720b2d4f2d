#pragma once
// Ballistic motion under constant gravity: where a body thrown from a point with a velocity is after
// a time, and the points of its arc at even time steps.
#include <vector>

#include "platform/core/Math.h"

namespace engine {

struct Trajectory {
    // origin + velocity * t + 1/2 * gravity * t^2.
    static Vector3 positionAt(const Vector3& origin, const Vector3& velocity, const Vector3& gravity, float t);
    // velocity + gravity * t.
    static Vector3 velocityAt(const Vector3& velocity, const Vector3& gravity, float t);
    // Fills `out` with the positions at t = 0, interval, 2 * interval, ... (`count` of them; none when
    // count is not positive).
    static void points(const Vector3& origin, const Vector3& velocity, const Vector3& gravity, float interval,
                       int count, std::vector<Vector3>& out);
};

}  // namespace engine
