/*
 * Ties colliders to the physics world and answers geometric queries about a single one. Enabling,
 * disabling and reparenting are passed on to the world, which works through the collider's record.
 * The bounds, nearest-point and ray queries first go through builtRec, which brings that record up
 * to date, and then measure its Bullet shape at the transform the world gives. Outside a world
 * they fall back to the object's position or report no hit.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsInternal.h"

namespace engine {

using namespace physics;

namespace {

// The collider's record with its shape built; nullptr when it is not in a world.
ColliderRec* builtRec(const Collider& c) {
    if (!c.rec_ || !c.world_) return nullptr;
    // Flushes only when the record is stale: never built, part of a body whose shape is dirty, or
    // bodiless and not yet placed. Settled colliders skip the cost.
    if (!c.rec_->built || (c.rec_->body && c.rec_->body->shapeDirty) || (!c.rec_->body && !c.rec_->placed))
        c.world_->impl().flush();
    // rec_ is read afresh after the flush, and a pending body pose is applied before callers ask
    // for the shape's transform.
    if (c.rec_ && c.rec_->body && c.rec_->body->syncPending) c.world_->impl().syncPendingPose(*c.rec_->body);
    return c.rec_;
}

enum class Closest { Inside, Outside, NotPrimitive };

// The point nearest `p` of a box, sphere or capsule placed at `t`, as Bullet's distance query measures
// it: the shape's core (a box shrunk by its margin, a sphere's centre, a capsule's segment) grown by
// the margin, so a box's edges and corners are rounded by it. Hulls are left to that query.
Closest closestOnPrimitive(const btCollisionShape& shape, const btTransform& t, const btVector3& p, btVector3& out) {
    btVector3 core;     // nearest point of the core, in the shape's space
    btVector3 local;    // p in the shape's space
    btScalar margin;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto& box = static_cast<const btBoxShape&>(shape);
            const btVector3 h = box.getHalfExtentsWithoutMargin();
            local = t.invXform(p);
            // Clamping gives the nearest core point. With core half extent 0.96, margin 0.04 and
            // local point (2, 0, 0), the core point is (0.96, 0, 0) and the result below (1, 0,
            // 0).
            for (int i = 0; i < 3; ++i) core[i] = std::clamp(local[i], -h[i], h[i]);
            margin = box.getMargin();
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            local = t.invXform(p);
            core.setZero();
            margin = static_cast<const btSphereShape&>(shape).getRadius();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& cap = static_cast<const btCapsuleShape&>(shape);
            const int up = cap.getUpAxis();
            const btScalar hh = cap.getHalfHeight();
            local = t.invXform(p);
            core.setZero();
            core[up] = std::clamp(local[up], -hh, hh);
            margin = cap.getRadius();
            break;
        }
        default: return Closest::NotPrimitive;
    }
    const btVector3 d = local - core;
    const btScalar len = d.length();
    // Written negated so that a NaN length also counts as inside; past this test len exceeds the
    // margin, so the division cannot be by zero.
    if (!(len > margin)) return Closest::Inside;
    out = t * (core + d * (margin / len));
    return Closest::Outside;
}

}  // namespace

void Collider::onEnable() { gameObject().scene()->system<PhysicsWorld>().impl().addCollider(*this); }

void Collider::onDisable() {
    // world_ is null for a collider that is in no world, and then there is nothing to remove.
    if (world_) world_->impl().removeCollider(*this);
}

void Collider::onParentChanged() {
    if (world_) world_->impl().colliderParentChanged(*this);
}

// Reads the record as it stands, without the flush that the geometric queries trigger.
RigidBody* Collider::attachedRigidbody() const { return rec_ && rec_->body ? rec_->body->rb : nullptr; }

math::Bounds Collider::bounds() const {
    ColliderRec* r = builtRec(*this);
    math::Bounds b;
    if (!r || !r->shape) {
        b.center = transform().position();
        return b;
    }
    btVector3 mn, mx;
    r->shape->getAabb(world_->impl().shapeTransform(*r), mn, mx);
    b.setMinMax(toGlm(mn), toGlm(mx));
    return b;
}

Vector3 Collider::closestPointOnBounds(const Vector3& p) const {
    math::Bounds b = bounds();
    // Per-axis clamp, so a point already within the box comes back unchanged.
    return glm::clamp(p, b.min(), b.max());
}

Vector3 Collider::closestPoint(const Vector3& p) const {
    ColliderRec* r = builtRec(*this);
    if (!r || !r->shape) return transform().position();
    // Must come before the cast to btConvexShape below, which is valid for convex shapes only.
    if (!r->shape->isConvex()) return closestPointOnBounds(p);
    // A non-finite point is handed back before it can reach the solver.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return p;
    btTransform t = world_->impl().shapeTransform(*r);
    btVector3 exact;
    // Boxes, spheres and capsules are solved directly; other convex shapes go on to the GJK query.
    switch (closestOnPrimitive(*r->shape, t, toBt(p), exact)) {
        case Closest::Inside: return p;
        case Closest::Outside: return toGlm(exact);
        case Closest::NotPrimitive: break;
    }
    btGjkEpaSolver2::sResults res;
    btScalar d = btGjkEpaSolver2::SignedDistance(toBt(p), 0, static_cast<const btConvexShape*>(r->shape.get()), t, res);
    // Touching, overlapping or an unsuccessful query all yield the point itself.
    if (d <= 0 || res.status != btGjkEpaSolver2::sResults::Separated) return p;
    return toGlm(res.witnesses[0]);
}

bool Collider::raycast(const math::Ray& ray, RaycastHit& hit, float maxDistance) const {
    ColliderRec* r = builtRec(*this);
    if (!r) return false;
    PhysicsWorld::Impl& w = world_->impl();
    PhysicsWorld::Impl::Filter f{0xFFFFFFFFu, true, r};
    // The buffer belongs to the world and is reused between casts, so it is emptied before use and
    // the hit is copied out before it is cleared again. On a miss, `hit` keeps its old contents.
    std::vector<RaycastHit>& out = w.rayScratch;
    out.clear();
    if (!w.ray(ray.origin, ray.direction, maxDistance, f, false, out)) return false;
    hit = out[0];
    out.clear();
    return true;
}

void registerColliderTypes() {
    registerType<Collider>("Collider")
        .field("isTrigger", &Collider::isTrigger)
        .field("center", &Collider::center)
        .field("material", &Collider::material);
    // Each kind names Collider as its base and adds only its own dimensions.
    registerType<BoxCollider>("BoxCollider").base<Collider>().field("size", &BoxCollider::size);
    registerType<SphereCollider>("SphereCollider").base<Collider>().field("radius", &SphereCollider::radius);
    registerType<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

}  // namespace engine
