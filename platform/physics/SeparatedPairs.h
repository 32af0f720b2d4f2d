#pragma once
// A shortcut in the narrow phase. Bullet's closest-point test of two convex shapes adds a contact point
// only when they come within the contact distance; a pair with no points that a plane keeps farther
// apart than that would get none, so its test can be skipped with the same result. The plane is found
// once (a closest-point walk that stops at the first axis far enough apart) and checked again each step
// from the shapes' extreme points, which costs a small part of the full test. Internal to
// platform/physics.
class btBroadphasePair;

namespace engine::physics {

// Whether the pair's narrow phase this step would add no contact point and change nothing: its
// convex-convex algorithm exists, its manifold holds no point, and an axis shows the shapes (without
// their margins) farther apart than both margins and the contact distance together.
bool convexPairApart(btBroadphasePair& pair);

}  // namespace engine::physics
