#include "platform/physics/SeparatedPairs.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace engine::physics {

namespace {

// The last axis that kept a pair apart, by its manifold; a stale or shared slot only costs a failed
// check, since any axis gives a sound bound. After a pair could not be shown apart it waits a few steps
// before the next try (it is likely about to touch).
struct AxisEntry {
    const btPersistentManifold* manifold = nullptr;
    btVector3 axis{0, 0, 0};
    int wait = 0;
};
constexpr std::size_t kEntries = 512;
constexpr int kWaitAfterMiss = 8;
thread_local AxisEntry t_axes[kEntries];

AxisEntry& entryFor(const btPersistentManifold* m) {
    auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m));
    h = (h >> 4) * 0x9E3779B97F4A7C15ull;
    return t_axes[(h >> 40) % kEntries];
}

// The gap from a to b along the unit axis n (pointing from a toward b) between their shapes without
// margins, from the same extreme points Bullet's closest-point test uses: the distance between the
// shapes is at least this.
btScalar gapAlong(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb,
                  const btVector3& n) {
    const btVector3 na = n * ta.getBasis();
    const btVector3 nb = -n * tb.getBasis();
    const btScalar farA = n.dot(ta.getOrigin()) + na.dot(a.localGetSupportVertexWithoutMarginNonVirtual(na));
    const btScalar nearB = n.dot(tb.getOrigin()) - nb.dot(b.localGetSupportVertexWithoutMarginNonVirtual(nb));
    return nearB - farA;
}

struct NoPoints : btDiscreteCollisionDetectorInterface::Result {
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar) override {}
};

// A unit axis from a toward b along which the shapes are more than `need` apart, by a closest-point walk
// that stops as soon as it has one; false when it finds none.
bool findAxis(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb,
              btScalar need, btVector3& axis) {
    thread_local btVoronoiSimplexSolver simplex;
    btGjkPairDetector walk(&a, &b, &simplex, nullptr);
    btGjkPairDetector::ClosestPointInput in;
    in.m_transformA = ta;
    in.m_transformB = tb;
    in.m_maximumDistanceSquared = need * need;
    NoPoints none;
    walk.getClosestPoints(in, none, nullptr);
    // The walk's axis points from b toward a.
    const btVector3 v = walk.getCachedSeparatingAxis();
    const btScalar len = v.length();
    if (!(len > btScalar(1e-12))) return false;
    axis = -v / len;
    return gapAlong(a, ta, b, tb, axis) > need;
}

}  // namespace

bool convexPairApart(btBroadphasePair& pair) {
    btCollisionAlgorithm* algorithm = pair.m_algorithm;
    if (!algorithm || typeid(*algorithm) != typeid(btConvexConvexAlgorithm)) return false;
    const btPersistentManifold* m = static_cast<btConvexConvexAlgorithm*>(algorithm)->getManifold();
    if (!m || m->getNumContacts() != 0) return false;
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    if (!s0->isConvex() || !s1->isConvex()) return false;
    const auto& a = *static_cast<const btConvexShape*>(s0);
    const auto& b = *static_cast<const btConvexShape*>(s1);
    const btTransform& ta = o0->getWorldTransform();
    const btTransform& tb = o1->getWorldTransform();
    // Bullet adds a point only when the distance less both margins is within the manifold's contact
    // distance; the slack covers rounding in both tests, far from the coordinates' size.
    const btVector3& pa = ta.getOrigin();
    const btVector3& pb = tb.getOrigin();
    const btScalar size = std::max({std::fabs(pa.x()), std::fabs(pa.y()), std::fabs(pa.z()), std::fabs(pb.x()),
                                    std::fabs(pb.y()), std::fabs(pb.z())});
    const btScalar slack = btScalar(1e-3) + btScalar(1e-5) * size;
    const btScalar need = a.getMarginNonVirtual() + b.getMarginNonVirtual() + m->getContactBreakingThreshold() + slack;
    if (!(need > 0) || !std::isfinite(need)) return false;
    AxisEntry& e = entryFor(m);
    if (e.manifold == m) {
        if (gapAlong(a, ta, b, tb, e.axis) > need) return true;
        if (e.wait > 0) {
            --e.wait;
            return false;
        }
    }
    e.manifold = m;
    btVector3 axis;
    if (findAxis(a, ta, b, tb, need, axis)) {
        e.axis = axis;
        e.wait = 0;
        return true;
    }
    e.axis.setZero();
    e.wait = kWaitAfterMiss;
    return false;
}

}  // namespace engine::physics
