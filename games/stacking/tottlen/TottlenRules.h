#pragma once
// The climber's arithmetic: where the camera's follow point hangs below a stack of n boxes, the camera's
// field of view and distance for it, the bonus steps' layout, and which side contacts knock boxes off.
#include "platform/core/Math.h"

namespace tottlen::rules {

inline constexpr float kLift = 1.01f;        // a box lifts the climber by this much
inline constexpr float kSideAngle = 60;      // degrees between a contact normal and up above which it is a side hit
inline constexpr int kBonusSteps = 10;

// Depth of the follow point below the climber: max(0.5 n, n - 7); no boxes hang nothing.
float followDepth(int boxes);
// Field of view the camera eases to: min(2 n + 35, 70).
float fieldOfView(int boxes);
// Camera distance: min(n / 30, 1) * 5 + 6, divided in floating point (11 from 30 boxes on).
float distanceAway(int boxes);
// Offset of bonus step i from the step template: (left * 2 + up) * i, (-2i, i, 0) in world axes.
engine::Vector3 stepOffset(int i);

// How a side contact counts: 0 ignored, 1 the road's walls (only while running left), 2 an obstacle
// (always). A contact whose normal is within kSideAngle of up is ground, not a side; a normal that is
// zero or not finite is no contact.
enum class Layer { Other, Road, Obstacle };
int impactClass(Layer layer, bool goingLeft, const engine::Vector3& normal);

}  // namespace tottlen::rules
