#pragma once
// Exact ray tests against convex hulls, from the planes of the hull's faces pushed out by its margin
// (the surface the hull's contacts use). Internal to platform/physics.
#include <LinearMath/btVector3.h>

#include <vector>

namespace engine::physics {

struct HullPlane {
    btVector3 normal;  // outward, unit length
    btScalar offset;   // points with normal . p <= offset are on the inner side
};

// The face planes of the convex hull of `points`, each pushed out by `margin`. Empty when the hull
// encloses no volume (flat, a line, a point, fewer than four points) or a point is not finite.
std::vector<HullPlane> hullPlanes(const btVector3* points, int count, btScalar margin);

// Where the segment `from` -> `to` enters the hull: its fraction along the segment and the normal of
// the face it enters by. False when it misses, or when it starts strictly inside.
bool rayHull(const std::vector<HullPlane>& planes, const btVector3& from, const btVector3& to, btScalar& fraction,
             btVector3& normal);

// Whether `p` lies strictly inside the hull.
bool hullContains(const std::vector<HullPlane>& planes, const btVector3& p);

}  // namespace engine::physics
