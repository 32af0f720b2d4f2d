#pragma once
// Exact ray tests against convex shapes, on the surface their contacts use: hulls from the planes of
// their faces pushed out by the hull's margin, boxes, spheres and capsules (whose margins are part of
// their sizes). Segments and results are in the shape's own frame. Internal to platform/physics.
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

// Where the segment `from` -> `to` enters a box of half extents `half` centred on the origin, a sphere
// of `radius` centred on the origin, or a capsule along axis `up` (0 x, 1 y, 2 z) whose end spheres of
// `radius` sit at +-`halfHeight`: its fraction along the segment and the outward normal there. False
// when it misses, or when it starts strictly inside.
bool rayBox(const btVector3& half, const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal);
bool raySphere(btScalar radius, const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal);
bool rayCapsule(btScalar radius, btScalar halfHeight, int up, const btVector3& from, const btVector3& to,
                btScalar& fraction, btVector3& normal);

}  // namespace engine::physics
