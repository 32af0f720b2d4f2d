// Ray casts, shape casts, overlaps and the debug outlines of a world.
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/ProjectSettings.h"
#include "platform/physics/PhysicsInternal.h"

namespace engine {

using namespace physics;

namespace {

// A collision object's user pointer holds an ObjectTag, while a shape's user pointer holds a
// ColliderRec. The two must not be mixed up in the casts below.
const ObjectTag* tagOf(const btCollisionObject* o) { return static_cast<const ObjectTag*>(o->getUserPointer()); }

// The collider a query result stands for: the object's only collider, or the compound part `part`.
ColliderRec* resultRec(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
    const ObjectTag* tag = tagOf(o);
    if (!tag) return nullptr;
    if (tag->collider) return tag->collider;
    const btCollisionShape* s = o->getCollisionShape();
    if (!s->isCompound() || !info) return nullptr;
    auto* compound = static_cast<const btCompoundShape*>(s);
    // For a compound this field carries the child's index and not a triangle.
    int i = info->m_triangleIndex;
    if (i < 0 || i >= compound->getNumChildShapes()) return nullptr;
    return static_cast<ColliderRec*>(compound->getChildShape(i)->getUserPointer());
}

// Whether a broadphase candidate may hold an accepted collider.
bool candidate(const PhysicsWorld::Impl& w, const PhysicsWorld::Impl::Filter& f, const btBroadphaseProxy* p) {
    const ObjectTag* tag = tagOf(static_cast<const btCollisionObject*>(p->m_clientObject));
    if (!tag || tag->empty) return false;
    // An object without a collider of its own is a compound whose parts may differ in layer or
    // trigger state. It passes here, and its parts are judged when a result names one.
    return !tag->collider || w.accepts(f, tag->collider);
}

// Room for `n` in a list kept between queries, grown by doubling (a few lists' sizes creep up over the
// frames; each new largest one would cost an allocation if the room were exact).
template <class T>
void reserveFor(std::vector<T>& v, std::size_t n) {
    // With room for 16, a request for 17 reserves 32.
    if (v.capacity() < n) v.reserve(std::max(n, 2 * v.capacity()));
}

// Length of a cast from `origin` that reaches past everything in the world.
float reach(const btBroadphaseInterface& bp, const Vector3& origin) {
    btVector3 mn, mx;
    bp.getBroadphaseAabb(mn, mx);
    btVector3 o = toBt(origin);
    btVector3 far;
    // Takes the farther side of the world's box on each axis, which together give the farthest
    // corner. For a box from -10 to 10 and an origin at its centre the result is about 17.3 + 1.
    for (int i = 0; i < 3; ++i) far[i] = std::max(std::fabs(o[i] - mn[i]), std::fabs(mx[i] - o[i]));
    return far.length() + 1.0f;
}

}  // namespace

PhysicsWorld::Impl::Filter PhysicsWorld::Impl::makeFilter(std::uint32_t mask, QueryTriggerInteraction q) const {
    bool triggers = q == QueryTriggerInteraction::Collide ||
                    (q == QueryTriggerInteraction::UseGlobal && ProjectSettings::current().queriesHitTriggers);
    return Filter{mask, triggers, nullptr};
}

// Decides whether a query may report a collider. Dead and missing ones are refused first, since
// the layer is read through r->collider.
bool PhysicsWorld::Impl::accepts(const Filter& f, const ColliderRec* r) const {
    if (!r || r->dead || !r->collider) return false;
    if (f.only && r != f.only) return false;
    if (r->trigger && !f.triggers) return false;
    int layer = r->collider->gameObject().layer();
    // The range check comes before the shift, which would be undefined for 32 or more. A mask of
    // binary 101 accepts layers 0 and 2.
    return layer >= 0 && layer < 32 && (f.mask >> layer) & 1u;
}

// One accepted collider is enough; a body without colliders is not worth looking at.
bool PhysicsWorld::Impl::mayFind(const Filter& f, const BodyRec& b) const {
    for (const ColliderRec* c : b.colliders)
        if (accepts(f, c)) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Query runs

PhysicsWorld::QueryRun::QueryRun(PhysicsWorld* world) : world_(world) {
    // A run without a world does nothing, here or in its destructor.
    if (!world_) return;
    Impl& w = world_->impl();
    // Open runs form a list with the newest first, linked through the runs themselves, so a run
    // must stay at its address while it is open.
    outer_ = w.openRuns;
    w.openRuns = this;
}

PhysicsWorld::QueryRun::~QueryRun() {
    if (!world_) return;
    Impl& w = world_->impl();
    // Searches the whole list instead of taking the first entry, so runs may end in a different
    // order than they began.
    for (QueryRun** at = &w.openRuns; *at; at = &(*at)->outer_)
        if (*at == this) {
            *at = outer_;
            break;
        }
    // Once no run is open, the remembered sync is void and the next run begins with a flush of its
    // own.
    if (!w.openRuns) w.runSync.valid = false;
}

// Cuts open runs loose from the world, so that a run destroyed later returns early and does not
// reach into it.
void PhysicsWorld::Impl::endRuns() {
    for (QueryRun* r = openRuns; r; r = r->outer_) r->world_ = nullptr;
    openRuns = nullptr;
}

// Applies pending changes before a query. Outside a run this happens for each query; inside one,
// the last sync is reused while runSyncHolds() says it still covers the filter.
void PhysicsWorld::Impl::syncForQuery(const Filter& f) {
    if (!owner.autoSyncTransforms) return;
    if (!openRuns) {
        flush(false, &f);
        return;
    }
    if (runSyncHolds(f)) return;
    flush(false, &f);
    // A sync made during a step is not reused by the next query.
    runSync.valid = !stepping;
    runSync.filter = f;
    // The counters are read after the flush, so that what the flush itself changed does not count
    // as a later change.
    runSync.serial = flushSerial;
    runSync.membership = membership;
    runSync.transforms = Transform::changeCounter();
    runSync.hierarchy = Transform::hierarchyEpoch();
    runSync.layers = GameObject::layerChanges();
}

// The run's last sync holds when nothing it can tell changed since and every collider a flush for `g`
// would look at (its settings, the pending body holding it) was looked at by that sync.
bool PhysicsWorld::Impl::runSyncHolds(const Filter& g) const {
    const RunSync& s = runSync;
    if (!s.valid || s.serial != flushSerial || s.membership != membership || anyDead || !waitingBodies.empty() ||
        s.transforms != Transform::changeCounter() || s.hierarchy != Transform::hierarchyEpoch() ||
        s.layers != GameObject::layerChanges())
        return false;
    const Filter& f = s.filter;
    if (g.only) {
        // A query for a single collider needs that collider to have passed the earlier filter,
        // whether as its only one or by trigger state and layer.
        if ((f.only && f.only != g.only) || g.only->dead || !g.only->collider || (g.only->trigger && !f.triggers))
            return false;
        // A negative layer turns into a large unsigned number and fails the check below.
        const auto layer = static_cast<unsigned>(g.only->collider->gameObject().layer());
        return layer < 32 && ((f.mask >> layer) & 1u);
    }
    // The earlier filter must be at least as wide. After a sync for mask 0111 a query for 0101 is
    // covered, while 1001 still needs layer 3 and forces a new flush.
    return !f.only && (g.mask & ~f.mask) == 0 && (f.triggers || !g.triggers);
}

// Gives the shape's world pose: that of its own collision object if it has one, otherwise the
// body's pose combined with the collider's place in it. A collider with neither gets the identity.
btTransform PhysicsWorld::Impl::shapeTransform(const ColliderRec& r) const {
    if (r.object) return r.object->getWorldTransform();
    if (r.body && r.body->body) return r.body->body->getWorldTransform() * r.local;
    return btTransform::getIdentity();
}

// Whether p lies strictly inside; a point on the surface is outside. Concave meshes have no inside
// and give false. ray() uses this to ignore colliders around its origin.
bool PhysicsWorld::Impl::containsPoint(const ColliderRec& r, const btVector3& p) const {
    if (!r.shape || r.concave) return false;
    btTransform t = shapeTransform(r);
    btVector3 lp = t.invXform(p);
    switch (r.shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape&>(*r.shape).getHalfExtentsWithMargin();
            return std::fabs(lp.x()) < h.x() && std::fabs(lp.y()) < h.y() && std::fabs(lp.z()) < h.z();
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            btScalar rad = static_cast<const btSphereShape&>(*r.shape).getRadius();
            return lp.length2() < rad * rad;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto& cap = static_cast<const btCapsuleShape&>(*r.shape);
            int up = cap.getUpAxis();
            btVector3 q = lp;
            // Folds the point onto one end of the capsule and measures what lies past the straight
            // part. With half height 1 and radius 0.5, a point 1.3 up the axis leaves 0.3, which
            // is within the radius.
            q[up] = std::max(std::fabs(q[up]) - cap.getHalfHeight(), btScalar(0));
            return q.length2() < cap.getRadius() * cap.getRadius();
        }
        default: {
            if (!r.hullPlanes.empty()) return hullContains(r.hullPlanes, lp);
            if (!r.shape->isConvex()) return false;
            btGjkEpaSolver2::sResults res;
            // Other convex shapes are measured against a sphere of radius zero at p. This call
            // takes the world point and the shape's pose, not the local point used above.
            btScalar d = btGjkEpaSolver2::SignedDistance(p, 0, static_cast<const btConvexShape*>(r.shape.get()), t, res);
            return d < 0;
        }
    }
}

void PhysicsWorld::Impl::fillHit(RaycastHit& hit, const ColliderRec& r, const btVector3& point, const btVector3& normal,
                                 float distance, int triangle) const {
    // Starts from the defaults, so the early returns below leave the triangle fields unset instead
    // of showing an earlier hit.
    hit = RaycastHit{};
    hit.point = toGlm(point);
    btVector3 n = normal.length2() > 0 ? normal.normalized() : normal;
    hit.normal = toGlm(n);
    hit.distance = distance;
    hit.collider = r.collider;
    hit.rigidbody = r.body ? r.body->rb : nullptr;
    // A collider on a body reports the body's transform, which may belong to an object above the
    // collider's own.
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &r.collider->transform();
    // Only mesh hits go on. Triangle 4 uses indices 12 to 14, so the list must hold at least 15.
    if (triangle < 0 || !r.concave || static_cast<std::size_t>(triangle) * 3 + 2 >= r.meshIdx.size()) return;
    btTransform t = shapeTransform(r);
    int idx[3];
    btVector3 v[3];
    for (int k = 0; k < 3; ++k) {
        idx[k] = r.meshIdx[static_cast<std::size_t>(triangle) * 3 + static_cast<std::size_t>(k)];
        const btScalar* s = &r.meshVerts[static_cast<std::size_t>(idx[k]) * 3];
        v[k] = t * btVector3(s[0], s[1], s[2]);
    }
    btVector3 e0 = v[1] - v[0], e1 = v[2] - v[0], e2 = point - v[0];
    btScalar d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = e2.dot(e0), d21 = e2.dot(e1);
    // Solves for the weights of v[1] and v[2] that reproduce the point within the triangle's
    // plane; the weight of v[0] is the rest. Halfway between v[0] and v[1] this gives (0.5, 0.5,
    // 0).
    btScalar denom = d00 * d11 - d01 * d01;
    // A triangle squashed to a line has no unique weights and is reported without triangle data.
    if (std::fabs(denom) < 1e-20f) return;
    float b1 = (d11 * d20 - d01 * d21) / denom;
    float b2 = (d00 * d21 - d01 * d20) / denom;
    hit.barycentricCoordinate = Vector3(1 - b1 - b2, b1, b2);
    hit.triangleIndex = triangle;
    // Texture coordinates are blended with the same weights as the corners.
    if (!r.meshUv.empty())
        hit.textureCoord = r.meshUv[static_cast<std::size_t>(idx[0])] * (1 - b1 - b2) +
                           r.meshUv[static_cast<std::size_t>(idx[1])] * b1 + r.meshUv[static_cast<std::size_t>(idx[2])] * b2;
}

// Appends the hits to `out`, nearest first, and returns whether there were any. Without `all` at
// most one is added. Callbacks only record fractions along the ray; the full hits are filled in at
// the end.
bool PhysicsWorld::Impl::ray(const Vector3& origin, const Vector3& direction, float maxDistance, const Filter& f,
                             bool all, std::vector<RaycastHit>& out) {
    syncForQuery(f);
    float dl = glm::length(direction);
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(dl > 1e-12f) || !std::isfinite(dl) || !(maxDistance > 0)) return false;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(origin[i])) return false;
    Vector3 dir = direction / dl;
    // An infinite distance is cut to one that still passes everything, because the ray needs a
    // finite end point and fractions are measured along this length.
    float len = std::min(maxDistance, reach(*broadphase, origin));
    btVector3 from = toBt(origin), to = toBt(origin + dir * len);

    using Hit = RayHitRec;
    struct Callback : btCollisionWorld::RayResultCallback {
        const Impl& w;
        const Filter& f;
        btVector3 from;
        bool all;
        std::vector<Hit>& hits;  // the world's, kept between rays
        Callback(const Impl& w_, const Filter& f_, const btVector3& from_, bool all_, std::vector<Hit>& hits_)
            : w(w_), f(f_), from(from_), all(all_), hits(hits_) {
            hits.clear();
            // Triangles that face away from the ray do not count as hits.
            m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        }
        bool needsCollision(btBroadphaseProxy* p) const override { return candidate(w, f, p); }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            ColliderRec* rec = resultRec(r.m_collisionObject, r.m_localShapeInfo);
            // A collider around the origin is passed over. Returning the fraction unchanged lets
            // the search go on behind it.
            if (!w.accepts(f, rec) || w.containsPoint(*rec, from)) return m_closestHitFraction;
            // For a part of a compound the same field holds the part's index, so it is taken as a
            // triangle only for concave colliders.
            int tri = rec->concave && r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (all) {
                hits.push_back({rec, r.m_hitFraction, n, tri});
                // The fraction stays as it is, so farther hits are still reported.
                return m_closestHitFraction;
            }
            if (hits.empty() || r.m_hitFraction < hits[0].fraction) {
                hits.assign(1, {rec, r.m_hitFraction, n, tri});
                // Lowering the fraction makes exact() drop what lies behind this hit.
                m_closestHitFraction = r.m_hitFraction;
                m_collisionObject = r.m_collisionObject;
            }
            return m_closestHitFraction;
        }
    } cb(*this, f, from, all, rayHits);
    reserveFor(rayHits, 16);
    // The broadphase's candidates along the ray: boxes, spheres, capsules and hulls with volume (alone
    // or as parts of a compound) are tested exactly, every other shape goes through Bullet's own test.
    struct Walk : btBroadphaseRayCallback {
        Callback& cb;
        btTransform fromT, toT;
        Walk(Callback& cb_, const btVector3& from, const btVector3& to)
            : cb(cb_), fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to) {
            btVector3 d = (to - from).normalized();
            for (int i = 0; i < 3; ++i) {
                // A ray parallel to a plane of the box gets a huge finite value in place of a
                // division by zero.
                m_rayDirectionInverse[i] = d[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0;
            }
            // The ray's length, since d is a unit vector; the broadphase does not look beyond it.
            m_lambda_max = d.dot(to - from);
        }
        // Tests one convex shape placed at `t` as Bullet's convex ray test would report it (`part`: its
        // place in a compound, or -1); false when the shape is not one tested here.
        bool exact(btCollisionObject* o, const btCollisionShape* shape, const btTransform& t, int part) {
            if (!exactShape(shape)) return false;
            // The ray is tested in the shape's own space. A rigid move does not change
            // proportions, so the fraction found holds in the world as well.
            const btVector3 a = t.invXform(fromT.getOrigin()), b = t.invXform(toT.getOrigin());
            btScalar fraction;
            btVector3 normal;
            bool hit = false;
            switch (shape->getShapeType()) {
                case BOX_SHAPE_PROXYTYPE:
                    hit = rayBox(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), a, b, fraction, normal);
                    break;
                case SPHERE_SHAPE_PROXYTYPE:
                    hit = raySphere(static_cast<const btSphereShape*>(shape)->getRadius(), a, b, fraction, normal);
                    break;
                case CAPSULE_SHAPE_PROXYTYPE: {
                    const auto* cap = static_cast<const btCapsuleShape*>(shape);
                    hit = rayCapsule(cap->getRadius(), cap->getHalfHeight(), cap->getUpAxis(), a, b, fraction, normal);
                    break;
                }
                default:
                    hit = rayHull(static_cast<const ColliderRec*>(shape->getUserPointer())->hullPlanes, a, b, fraction,
                                  normal);
                    break;
            }
            if (hit && fraction < cb.m_closestHitFraction) {
                btCollisionWorld::LocalShapeInfo info;
                info.m_shapePart = -1;
                info.m_triangleIndex = part;
                // The normal is turned into world space here, and the `true` below says so;
                // otherwise the callback would rotate it a second time. The info lives on the
                // stack and is read during that call.
                btCollisionWorld::LocalRayResult result(o, part >= 0 ? &info : nullptr, t.getBasis() * normal, fraction);
                cb.addSingleResult(result, true);
            }
            return true;
        }
        static bool exactShape(const btCollisionShape* shape) {
            switch (shape->getShapeType()) {
                case BOX_SHAPE_PROXYTYPE:
                case SPHERE_SHAPE_PROXYTYPE:
                case CAPSULE_SHAPE_PROXYTYPE: return true;
                case CONVEX_HULL_SHAPE_PROXYTYPE: {
                    const auto* rec = static_cast<const ColliderRec*>(shape->getUserPointer());
                    // The planes belong to the collider's own shape, so a hull qualifies only if
                    // the record it points to owns it and has planes. exact() reads them through
                    // the same pointer.
                    return rec && rec->shape.get() == shape && !rec->hullPlanes.empty();
                }
                default: return false;
            }
        }
        // A compound's parts in Bullet's order: by its tree when it has one, else by index.
        void compound(btCollisionObject* o, const btCompoundShape& c, const btTransform& t) {
            struct Leaves : btDbvt::ICollide {
                Walk& walk;
                btCollisionObject* o;
                const btCompoundShape& c;
                const btTransform& t;
                Leaves(Walk& w, btCollisionObject* o_, const btCompoundShape& c_, const btTransform& t_)
                    : walk(w), o(o_), c(c_), t(t_) {}
                void Process(const btDbvtNode* leaf) override { part(leaf->dataAsInt); }
                // The result of exact() can be ignored, because process() sends a compound here
                // only if all its parts qualify.
                void part(int i) { walk.exact(o, c.getChildShape(i), t * c.getChildTransform(i), i); }
            } leaves(*this, o, c, t);
            if (const btDbvt* tree = c.getDynamicAabbTree()) {
                // The tree is kept in the compound's space, so the ray is moved there first.
                btDbvt::rayTest(tree->m_root, t.invXform(fromT.getOrigin()), t.invXform(toT.getOrigin()), leaves);
            } else {
                for (int i = 0, n = c.getNumChildShapes(); i < n; ++i) leaves.part(i);
            }
        }
        bool process(const btBroadphaseProxy* proxy) override {
            // Nothing can be nearer than a hit at the very start, so the remaining candidates are
            // skipped.
            if (cb.m_closestHitFraction == btScalar(0)) return false;
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
            const btCollisionShape* shape = o->getCollisionShape();
            const btTransform& t = o->getWorldTransform();
            if (shape->isCompound()) {
                const auto& c = *static_cast<const btCompoundShape*>(shape);
                bool all = true;
                // One part that cannot be tested exactly sends the whole compound to Bullet, so no
                // part is tested twice.
                for (int i = 0, n = c.getNumChildShapes(); i < n && all; ++i) all = exactShape(c.getChildShape(i));
                if (all) {
                    compound(o, c, t);
                    return true;
                }
            } else if (exact(o, shape, t, -1)) {
                return true;
            }
            btCollisionWorld::rayTestSingle(fromT, toT, o, shape, t, cb);
            return true;
        }
    } walk(cb, from, to);
    broadphase->rayTest(from, to, walk);
    if (cb.hits.empty()) return false;
    // Hits at the same fraction are ordered by the colliders' seq, so their order does not depend
    // on how the broadphase found them.
    auto before = [](const Hit& a, const Hit& b) {
        if (a.fraction != b.fraction) return a.fraction < b.fraction;
        return a.rec->seq < b.rec->seq;
    };
    // A few hits (the usual case) are sorted in place, stably, without the stable sort's buffer.
    if (cb.hits.size() <= 16) {
        for (std::size_t k = 1; k < cb.hits.size(); ++k)
            for (std::size_t m = k; m > 0 && before(cb.hits[m], cb.hits[m - 1]); --m)
                std::swap(cb.hits[m], cb.hits[m - 1]);
    } else {
        std::stable_sort(cb.hits.begin(), cb.hits.end(), before);
    }
    reserveFor(out, out.size() + cb.hits.size());
    for (const Hit& h : cb.hits) {
        RaycastHit hit;
        btVector3 p = from.lerp(to, h.fraction);
        // With a ray 20 long, a fraction of 0.25 is a distance of 5.
        fillHit(hit, *h.rec, p, h.normal, h.fraction * len, h.triangle);
        out.push_back(hit);
    }
    return true;
}

// Moves a convex shape along a line without turning it and reports the first accepted collider it
// meets. Colliders it already overlaps at the start are left out. `hit` is written only on
// success.
bool PhysicsWorld::Impl::sweep(const btConvexShape& shape, const Vector3& origin, const Quaternion& rot,
                               const Vector3& direction, float maxDistance, const Filter& f, RaycastHit& hit) {
    syncForQuery(f);
    float dl = glm::length(direction);
    if (!(dl > 1e-12f) || !std::isfinite(dl) || !(maxDistance > 0)) return false;
    Vector3 dir = direction / dl;
    btVector3 mn, mx;
    shape.getAabb(btTransform::getIdentity(), mn, mx);
    // The shape's own size is added to the reach, so that its trailing side also gets past
    // everything.
    float len = std::min(maxDistance, reach(*broadphase, origin) + (mx - mn).length());
    Quaternion q = glm::normalize(rot);
    // A rotation that cannot be normalized is replaced by none.
    if (!std::isfinite(q.w)) q = math::identity;
    btTransform from(toBt(q), toBt(origin)), to(toBt(q), toBt(origin + dir * len));

    struct Callback : btCollisionWorld::ConvexResultCallback {
        const Impl& w;
        const Filter& f;
        ColliderRec* rec = nullptr;
        btVector3 point, normal;
        Callback(const Impl& w_, const Filter& f_) : w(w_), f(f_) {}
        bool needsCollision(btBroadphaseProxy* p) const override { return candidate(w, f, p); }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            ColliderRec* c = resultRec(r.m_hitCollisionObject, r.m_localShapeInfo);
            if (!w.accepts(f, c) || r.m_hitFraction <= 0) return m_closestHitFraction;  // overlapping at the start
            if (r.m_hitFraction < m_closestHitFraction) {
                m_closestHitFraction = r.m_hitFraction;
                rec = c;
                // Bullet gives this point in world space despite the field's name, so only the
                // normal may need turning.
                point = r.m_hitPointLocal;
                normal = normalInWorldSpace ? r.m_hitNormalLocal
                                            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            }
            return m_closestHitFraction;
        }
    } cb(*this, f);
    world->convexSweepTest(&shape, from, to, cb);
    if (!cb.rec) return false;
    // Sweeps pass no triangle, so their hits carry no barycentric or texture coordinates.
    fillHit(hit, *cb.rec, cb.point, cb.normal, cb.m_closestHitFraction * len, -1);
    return true;
}

// Lists the accepted colliders that touch the shape, each once and ordered by seq. The probe
// object and the scratch list belong to the world and are shared between calls, so one overlap
// must not run inside another.
void PhysicsWorld::Impl::overlap(btCollisionShape& shape, const Vector3& position, const Quaternion& rot,
                                 const Filter& f, std::vector<Collider*>& out) {
    out.clear();
    syncForQuery(f);
    Quaternion q = rot == math::identity ? rot : glm::normalize(rot);
    if (!std::isfinite(q.w)) q = math::identity;
    btCollisionObject& probe = overlapProbe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(btTransform(toBt(q), toBt(position)));
    struct Callback : btCollisionWorld::ContactResultCallback {
        const Impl& w;
        const Filter& f;
        const btCollisionObject* probe;
        std::vector<ColliderRec*>& found;
        Callback(const Impl& w_, const Filter& f_, const btCollisionObject* p, std::vector<ColliderRec*>& into)
            : w(w_), f(f_), probe(p), found(into) {}
        bool needsCollision(btBroadphaseProxy* p) const override { return candidate(w, f, p); }
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            // Bullet may hand over the pair in either order.
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
            // The shape names the collider directly, which also finds the right part of a
            // compound; the object's tag helps when the shape carries no pointer.
            auto* rec = static_cast<ColliderRec*>(other->getCollisionShape()->getUserPointer());
            if (!rec) {
                const ObjectTag* tag = tagOf(other->getCollisionObject());
                rec = tag ? tag->collider : nullptr;
            }
            if (w.accepts(f, rec)) found.push_back(rec);
            return 0;
        }
    } cb(*this, f, &probe, overlapScratch);
    overlapScratch.clear();
    reserveFor(overlapScratch, 32);
    world->contactTest(&probe, cb);
    // A collider is recorded once per contact point. Sorting puts the repeats next to each other,
    // which std::unique needs to remove them.
    std::sort(cb.found.begin(), cb.found.end(), [](const ColliderRec* a, const ColliderRec* b) { return a->seq < b->seq; });
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
    reserveFor(out, cb.found.size());
    for (ColliderRec* r : cb.found) out.push_back(r->collider);
    // Callers may pass a shape from their own stack, so the lasting probe must not keep pointing
    // to it.
    probe.setCollisionShape(nullptr);
}

// ---------------------------------------------------------------------------------------------

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    // A list kept by the world saves an allocation per ray. On a miss the caller's `hit` stays
    // untouched.
    std::vector<RaycastHit>& out = impl_->rayScratch;
    out.clear();
    if (!impl_->ray(origin, direction, maxDistance, impl_->makeFilter(layerMask, triggers), false, out)) return false;
    hit = out[0];
    out.clear();
    return true;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    impl_->ray(origin, direction, maxDistance, impl_->makeFilter(layerMask, triggers), true, out);
    return out;
}

std::size_t PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& out,
                                     float maxDistance, std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    // Cleared here because ray() only appends. The caller's list keeps its room, so repeated calls
    // need not allocate.
    out.clear();
    impl_->ray(origin, direction, maxDistance, impl_->makeFilter(layerMask, triggers), true, out);
    return out.size();
}

bool PhysicsWorld::sphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    // Refuses zero, negative, infinite and NaN radii.
    if (!(radius > 0) || !std::isfinite(radius)) return false;
    btSphereShape sphere(radius);
    return impl_->sweep(sphere, origin, math::identity, direction, maxDistance, impl_->makeFilter(layerMask, triggers),
                        hit);
}

bool PhysicsWorld::boxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit& hit,
                           const Quaternion& orientation, float maxDistance, std::uint32_t layerMask,
                           QueryTriggerInteraction triggers) {
    // Negative extents are mirrored, and a flat box is given a little thickness so that it remains
    // a solid shape.
    Vector3 h = glm::max(glm::abs(halfExtents), Vector3(1e-4f));
    // The sum is not finite if one of the three is not, so a single check covers them all.
    if (!std::isfinite(h.x + h.y + h.z)) return false;
    btBoxShape box(toBt(h));
    // The margin shrinks with the thinnest side and stays well inside the box: half extents of (1,
    // 0.1, 1) give 0.02 and not 0.04.
    box.setMargin(std::min(0.04f, 0.2f * std::min(h.x, std::min(h.y, h.z))));
    return impl_->sweep(box, center, orientation, direction, maxDistance, impl_->makeFilter(layerMask, triggers), hit);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vector3& position, float radius, std::uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    overlapSphere(position, radius, out, layerMask, triggers);
    return out;
}

void PhysicsWorld::overlapSphere(const Vector3& position, float radius, std::vector<Collider*>& out,
                                 std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    out.clear();
    if (!(radius > 0) || !std::isfinite(radius)) return;
    btSphereShape& sphere = impl_->probeSphere;
    // The world's sphere is resized for each call instead of building a new shape.
    sphere.setUnscaledRadius(radius);
    impl_->overlap(sphere, position, math::identity, impl_->makeFilter(layerMask, triggers), out);
}

std::vector<Collider*> PhysicsWorld::overlapBox(const Vector3& center, const Vector3& halfExtents,
                                                const Quaternion& orientation, std::uint32_t layerMask,
                                                QueryTriggerInteraction triggers) {
    Vector3 h = glm::max(glm::abs(halfExtents), Vector3(1e-4f));
    if (!std::isfinite(h.x + h.y + h.z)) return {};
    btBoxShape box(toBt(h));
    // The same margin rule as in boxCast, which keeps thin boxes from being swallowed by their
    // margin.
    box.setMargin(std::min(0.04f, 0.2f * std::min(h.x, std::min(h.y, h.z))));
    std::vector<Collider*> out;
    impl_->overlap(box, center, orientation, impl_->makeFilter(layerMask, triggers), out);
    return out;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Collects Bullet's wireframe lines.
class LineCollector : public btIDebugDraw {
public:
    std::vector<PhysicsDebugLine> lines;
    DefaultColors colors;
    LineCollector() {
        // Bullet picks the outline's colour by activation state: yellow while moving or about to
        // sleep, grey when asleep and blue for bodies that may not sleep.
        colors.m_activeObject = btVector3(1, 0.92f, 0.016f);
        colors.m_deactivatedObject = btVector3(0.5f, 0.5f, 0.5f);
        colors.m_wantsDeactivationObject = btVector3(1, 0.92f, 0.016f);
        colors.m_disabledDeactivationObject = btVector3(0.3f, 0.6f, 1);
    }
    DefaultColors getDefaultColors() const override { return colors; }
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
        lines.push_back({toGlm(from), toGlm(to), Color(color.x(), color.y(), color.z(), 1)});
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    // Asks Bullet for shape outlines and nothing else; the other drawing calls above are empty for
    // the same reason.
    int getDebugMode() const override { return DBG_DrawWireframe; }
};

}  // namespace

std::vector<PhysicsDebugLine> PhysicsWorld::debugLines() {
    // Applies pending changes first, so that the outlines match the present state of the objects.
    impl_->flush();
    for (auto& c : impl_->colliders) {
        if (c->dead || !c->object) continue;
        // Triggers are drawn in pink and colliders without a body in green. The rest keep the
        // colours of their activation state.
        if (c->trigger) c->object->setCustomDebugColor(btVector3(1, 0.3f, 1));
        else if (!c->body) c->object->setCustomDebugColor(btVector3(0, 1, 0));
    }
    LineCollector collector;
    impl_->world->setDebugDrawer(&collector);
    impl_->world->debugDrawWorld();
    // The collector is a local, so the world must let go of it before this method returns.
    impl_->world->setDebugDrawer(nullptr);
    // A member of a local is not moved out by itself; without std::move the whole list would be
    // copied.
    return std::move(collector.lines);
}

}  // namespace engine
