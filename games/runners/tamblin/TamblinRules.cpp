/*
 * Pure arithmetic shared by the hero, robots and controller, with guards for zero and non-finite
 * input.
 */
#include "games/runners/tamblin/TamblinRules.h"

#include <algorithm>
#include <cmath>

namespace tamblin::rules {

// Vectors shorter than 1e-6 become zero, which avoids dividing by nearly nothing.
engine::Vector3 unitOrZero(const engine::Vector3& v) {
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!std::isfinite(len) || len < 1e-6f) return engine::Vector3(0);
    return v / len;
}

int grade(int kills) {
    if (kills >= 4) return 2;
    if (kills >= 2) return 1;
    return 0;
}

std::string gradeText(int grade) {
    if (grade == 2) return "Perfect Hit!";
    if (grade == 1) return "Nice Hit!";
    return {};
}

// Grows in step with the hold: half of maxHeld gives half of maxRadius, and longer holds stay at
// maxRadius.
float blowRadius(float held, float maxHeld, float maxRadius) {
    if (!(maxHeld > 0) || !std::isfinite(held)) return 0;
    return std::clamp(maxRadius * held / maxHeld, 0.0f, maxRadius);
}

float aimFieldOfView(int held) { return static_cast<float>(std::clamp(held + 30, 30, 40)); }

// Scales the whole vector, so the cap keeps the heading.
engine::Vector3 dragVelocity(const engine::Vector3& worldDrag) {
    float len = std::sqrt(worldDrag.x * worldDrag.x + worldDrag.y * worldDrag.y + worldDrag.z * worldDrag.z);
    if (!std::isfinite(len)) return engine::Vector3(0);
    if (len > kMaxWalkSpeed) return worldDrag * (kMaxWalkSpeed / len);
    return worldDrag;
}

}  // namespace tamblin::rules
