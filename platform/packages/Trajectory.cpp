/*
 * Evaluates constant-gravity motion in closed form, each sample straight from the launch values,
 * so a long arc gathers no error from step to step.
 */
#include "platform/packages/Trajectory.h"

namespace engine {

Vector3 Trajectory::positionAt(const Vector3& origin, const Vector3& velocity, const Vector3& gravity, float t) {
    return origin + velocity * t + 0.5f * gravity * t * t;
}

Vector3 Trajectory::velocityAt(const Vector3& velocity, const Vector3& gravity, float t) { return velocity + gravity * t; }

void Trajectory::points(const Vector3& origin, const Vector3& velocity, const Vector3& gravity, float interval,
                        int count, std::vector<Vector3>& out) {
    out.clear();
    if (count <= 0) return;
    out.reserve(static_cast<std::size_t>(count));
    // With interval 0.5 and count 3 this samples t = 0, 0.5 and 1, so the first point is the
    // origin.
    for (int i = 0; i < count; ++i) out.push_back(positionAt(origin, velocity, gravity, interval * static_cast<float>(i)));
}

}  // namespace engine
