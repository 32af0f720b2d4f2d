#pragma once
// The orbit-and-throw runner's arithmetic: the grade of a kill window, the bullet blow-away radius, the
// camera's field of view while aiming, the walking velocity from a drag and the direction guards that keep
// zero-length look and aim directions finite.
#include <string>

#include "platform/core/Math.h"

namespace tamblin::rules {

// The unit vector of v, or zero when v is (nearly) zero or not finite.
engine::Vector3 unitOrZero(const engine::Vector3& v);

// Kill-window grade by the kills since the throw: 2 with four or more ("Perfect Hit!"), 1 with two or
// three ("Nice Hit!"), 0 otherwise.
int grade(int kills);
// The seal text of a grade; empty for 0.
std::string gradeText(int grade);

// Bullet blow-away radius after holding the finger `held` seconds: maxRadius x held / maxHeld, in
// [0, maxRadius]; 0 for a maximum hold that is not positive.
float blowRadius(float held, float maxHeld, float maxRadius);

// Target field of view while holding: bodies held + 30, within [30, 40].
float aimFieldOfView(int held);

// Walking velocity from a drag of (dx, dy) canvas units: (dx, 0, dy) x 0.05, at most 5 long.
engine::Vector3 dragVelocity(const engine::Vector3& worldDrag);
inline constexpr float kDragFactor = 0.05f;
inline constexpr float kMaxWalkSpeed = 5;

}  // namespace tamblin::rules
