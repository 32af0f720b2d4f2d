// Poses of transforms and the Bullet shapes of colliders and bodies.
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/render/Mesh.h"

namespace engine {
namespace physics {

// The child's offset is scaled, then turned, then moved by the parent. With a parent at x = 1,
// scale 2 and no rotation, a child at local x = 3 lands at 7. Scales multiply per axis, so shear
// under a rotated child is not represented.
Pose compose(const Pose& parent, const Transform& child) {
    Pose w;
    w.position = parent.position + parent.rotation * (parent.scale * child.localPosition());
    w.rotation = parent.rotation * child.localRotation();
    w.scale = parent.scale * child.localScale();
    return w;
}

// Recurses up to the root and composes on the way back down. Nothing is cached, so each call walks
// the whole chain of parents.
Pose worldPose(const Transform& t) {
    const Transform* p = t.parent();
    if (!p) return {t.localPosition(), t.localRotation(), t.localScale()};
    return compose(worldPose(*p), t);
}

// Returns the pose recomputed from what was stored, which can differ from the requested one, for
// example when a parent axis has scale 0.
Pose setWorldPose(Transform& t, const Vector3& p, const Quaternion& q) {
    Transform* parent = t.parent();
    if (!parent) {
        t.setLocalPosition(p);
        t.setLocalRotation(q);
        return {t.localPosition(), t.localRotation(), t.localScale()};
    }
    Pose pp = worldPose(*parent);
    // The conjugate is the inverse only for a unit quaternion, so parent rotations must be
    // normalised.
    Quaternion inv = glm::conjugate(pp.rotation);
    Vector3 lp = inv * (p - pp.position);
    // Undoes compose in reverse order: move, turn, then scale. An offset of 6 under scale 2
    // becomes 3. On an axis of scale 0 every local value gives the same world position, so 0 is
    // stored instead of dividing.
    for (int i = 0; i < 3; ++i) lp[i] = pp.scale[i] != 0 ? lp[i] / pp.scale[i] : 0.0f;
    t.setLocalPosition(lp);
    t.setLocalRotation(inv * q);
    return compose(pp, t);
}

}  // namespace physics

using namespace physics;

namespace {

// Lower bound for half extents, radii and the sides of a mesh's bounding box, which keeps volumes
// above zero for flat or zero-sized input.
constexpr float kMinExtent = 1e-4f;

Vector3 absScale(const Vector3& s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

float safe(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// A length of a shape: its magnitude, or 0 (the smallest shape) when it is not a finite number.
float length(float v) { return std::isfinite(v) ? std::fabs(v) : 0.0f; }

}  // namespace

// The old shape goes first because it holds raw pointers into the mesh array and tree released
// after it. The record counts as built even when no shape results; rebuildBody then skips a null
// shape.
void PhysicsWorld::Impl::buildShape(ColliderRec& r, const ShapeKey& key) {
    r.shape.reset();
    r.meshVerts.clear();
    r.meshIdx.clear();
    r.meshUv.clear();
    r.meshArray.reset();
    r.bvh.reset();
    r.concave = false;
    r.hullPlanes.clear();
    r.volume = 0;
    r.key = key;
    r.built = true;
    Vector3 s = absScale(key.scale);
    switch (key.kind) {
        case 0: {
            Vector3 half;
            for (int i = 0; i < 3; ++i) half[i] = std::max(length(key.size[i] * s[i] * 0.5f), kMinExtent);
            auto box = std::make_unique<btBoxShape>(toBt(half));
            // A fifth of the thinnest half extent, capped at 0.04: a half extent of 0.1 gives
            // 0.02. Bullet takes a box's margin out of its half extents, so it has to stay smaller
            // than they are.
            float m = std::min(0.04f, 0.2f * std::min(half.x, std::min(half.y, half.z)));
            box->setMargin(m);
            r.volume = 8 * half.x * half.y * half.z;
            r.shape = std::move(box);
            break;
        }
        case 1: {
            // A Bullet sphere cannot become an ellipsoid, so the largest axis scale applies:
            // radius 0.5 under scale (1, 2, 3) gives 1.5.
            float rad = std::max(length(key.radius * std::max(s.x, std::max(s.y, s.z))), kMinExtent);
            r.shape = std::make_unique<btSphereShape>(rad);
            r.volume = 4.0f / 3.0f * math::PI * rad * rad * rad;
            break;
        }
        case 2: {
            int d = key.direction;
            // The two axes across the capsule, 0 and 1 when d is 2. The direction indexes the
            // scale, so it must be 0, 1 or 2.
            float rs = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
            float rad = std::max(length(key.radius * rs), kMinExtent);
            // The height includes both caps, while Bullet wants only the cylinder between them.
            // Radius 0.5 and height 2 give a cylinder of 1; height 0.5 is raised to 1, leaving a
            // cylinder of 0, a plain sphere.
            float h = std::max(length(key.height * s[d]), 2 * rad);
            float cyl = h - 2 * rad;
            if (d == 0) r.shape = std::make_unique<btCapsuleShapeX>(rad, cyl);
            else if (d == 2) r.shape = std::make_unique<btCapsuleShapeZ>(rad, cyl);
            else r.shape = std::make_unique<btCapsuleShape>(rad, cyl);
            r.volume = math::PI * rad * rad * cyl + 4.0f / 3.0f * math::PI * rad * rad * rad;
            break;
        }
        case 3: {
            const Mesh* mesh = key.mesh;
            if (!mesh || mesh->vertices.empty()) break;
            const auto& verts = mesh->vertices;
            std::vector<std::uint32_t> tris = mesh->triangles();
            Vector3 mn(INFINITY), mx(-INFINITY);
            r.meshVerts.reserve(verts.size() * 3);
            for (const Vector3& v : verts) {
                // Uses the signed scale, unlike the other kinds, so a negative scale mirrors the
                // mesh. The scale is baked into the vertices and the shape itself stays unscaled.
                Vector3 p = v * key.scale;
                // A bad coordinate becomes 0 rather than dropping the vertex, which would shift
                // the triangle indices.
                for (int i = 0; i < 3; ++i) p[i] = safe(p[i], 0);
                mn = glm::min(mn, p);
                mx = glm::max(mx, p);
                r.meshVerts.push_back(p.x);
                r.meshVerts.push_back(p.y);
                r.meshVerts.push_back(p.z);
            }
            Vector3 ext = mx - mn;
            // The volume of the bounding box, not of the mesh; it serves as the weight in
            // rebuildBody.
            r.volume = std::max(ext.x, kMinExtent) * std::max(ext.y, kMinExtent) * std::max(ext.z, kMinExtent);
            if (key.hull) {
                if (const KeptHull* kept = keptHull(r.meshVerts)) {
                    // Each collider gets its own copy, since the user pointer set at the end ties
                    // a shape to one record.
                    r.shape = std::make_unique<btConvexHullShape>(*kept->shape);
                    r.hullPlanes = kept->planes;
                    r.meshVerts.clear();
                    break;
                }
                auto hull = std::make_unique<btConvexHullShape>(r.meshVerts.data(), static_cast<int>(verts.size()),
                                                                static_cast<int>(3 * sizeof(btScalar)));
                // Reduces the points to those of the hull, so it must run before they are read for
                // the planes.
                hull->optimizeConvexHull();
                hull->setMargin(MeshCollider::kHullMargin);
                std::vector<btVector3> points(static_cast<std::size_t>(hull->getNumPoints()));
                for (int i = 0; i < hull->getNumPoints(); ++i) points[static_cast<std::size_t>(i)] = hull->getScaledPoint(i);
                r.hullPlanes = hullPlanes(points.data(), hull->getNumPoints(), hull->getMargin());
                // Must come before the vertices are cleared and the hull is moved away: the scaled
                // vertices are the key that keptHull compares.
                keepHull(r.meshVerts, *hull, r.hullPlanes);
                r.shape = std::move(hull);
                r.meshVerts.clear();
                break;
            }
            const std::size_t n = verts.size();
            for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
                std::uint32_t a = tris[t], b = tris[t + 1], c = tris[t + 2];
                if (a >= n || b >= n || c >= n) continue;  // malformed triangle: left out
                r.meshIdx.push_back(static_cast<int>(a));
                r.meshIdx.push_back(static_cast<int>(b));
                r.meshIdx.push_back(static_cast<int>(c));
            }
            if (r.meshIdx.empty()) break;
            // Coordinates are taken only when there is one per vertex, so that the triangle
            // indices fit them too.
            if (mesh->uv.size() == n) r.meshUv = mesh->uv;
            // Bullet keeps pointers into these two vectors, so they must not be resized or freed
            // while the shape exists.
            r.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(r.meshIdx.size() / 3), r.meshIdx.data(), static_cast<int>(3 * sizeof(int)),
                static_cast<int>(n), r.meshVerts.data(), static_cast<int>(3 * sizeof(btScalar)));
            // The tree over the triangles is built as the shape builds its own, or shared with a shape
            // made from the same triangles.
            auto tri = std::make_unique<btBvhTriangleMeshShape>(r.meshArray.get(), true, false);
            std::shared_ptr<btOptimizedBvh> bvh = keptBvh(r.meshVerts, r.meshIdx);
            if (!bvh) {
                bvh = std::make_shared<btOptimizedBvh>();
                // Needs the bounds that the shape computed from the vertices, hence the shape is
                // made first, without a tree of its own.
                bvh->build(r.meshArray.get(), true, tri->getLocalAabbMin(), tri->getLocalAabbMax());
                keepBvh(r.meshVerts, r.meshIdx, bvh);
            }
            // The shape does not own a tree set this way; the record's shared pointer keeps it
            // alive, even after keepBvh drops its entry.
            tri->setOptimizedBvh(bvh.get());
            r.bvh = std::move(bvh);
            r.shape = std::move(tri);
            r.concave = true;
            break;
        }
        default:
            break;
    }
    if (r.shape) {
        // Leads from a Bullet shape back to its record, so the record must keep its address while
        // the shape lives.
        r.shape->setUserPointer(&r);
        r.shape->setUserIndex(r.slot);
    }
}

namespace {

constexpr std::size_t kKeptHulls = 64;
// Counts coordinates, not points: 60000 values are 20000 points.
constexpr std::size_t kKeptHullPointsMax = 3 * 20000;  // larger meshes are not kept

}  // namespace

// The pointer refers to an element of the list, and a later keepHull can invalidate it, so callers
// copy at once. Points match bit for bit; 0 and -0 differ, which only costs a new build.
const PhysicsWorld::Impl::KeptHull* PhysicsWorld::Impl::keptHull(const std::vector<btScalar>& points) const {
    for (const KeptHull& k : keptHulls)
        if (k.points.size() == points.size() &&
            std::memcmp(k.points.data(), points.data(), points.size() * sizeof(btScalar)) == 0)
            return &k;
    return nullptr;
}

void PhysicsWorld::Impl::keepHull(const std::vector<btScalar>& points, const btConvexHullShape& shape,
                                  const std::vector<HullPlane>& planes) {
    // A hull with polyhedral features is not kept: copying it would copy the raw pointer to them,
    // and both shapes would delete it.
    if (points.empty() || points.size() > kKeptHullPointsMax || shape.getConvexPolyhedron()) return;
    // Drops the entry added first; a hit in keptHull does not renew an entry.
    if (keptHulls.size() >= kKeptHulls) keptHulls.erase(keptHulls.begin());
    KeptHull k;
    k.points = points;
    k.shape = std::make_unique<btConvexHullShape>(shape);
    k.shape->setUserPointer(nullptr);
    k.shape->setUserIndex(-1);
    k.planes = planes;
    keptHulls.push_back(std::move(k));
}

namespace {

constexpr std::size_t kKeptBvhs = 16;
constexpr std::size_t kKeptBvhValuesMax = 3 * 200000;  // larger meshes are not kept

template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

}  // namespace

// Both vertices and indices must match, because the tree stores the bounds of triangles at their
// scaled positions.
std::shared_ptr<btOptimizedBvh> PhysicsWorld::Impl::keptBvh(const std::vector<btScalar>& verts,
                                                           const std::vector<int>& idx) const {
    for (const KeptBvh& k : keptBvhs)
        if (sameBytes(k.idx, idx) && sameBytes(k.verts, verts)) return k.bvh;
    return nullptr;
}

void PhysicsWorld::Impl::keepBvh(const std::vector<btScalar>& verts, const std::vector<int>& idx,
                                 const std::shared_ptr<btOptimizedBvh>& bvh) {
    // The limit covers coordinates and indices together.
    if (verts.size() + idx.size() > kKeptBvhValuesMax) return;
    if (keptBvhs.size() >= kKeptBvhs) keptBvhs.erase(keptBvhs.begin());
    keptBvhs.push_back({verts, idx, bvh});
}

// The shape of a body without solid colliders.
static btCollisionShape* emptyShape() {
    // One instance shared by all such bodies, so no body may own or change it.
    static btEmptyShape shape;
    return &shape;
}

// Rebuilds the body's shape from its solid colliders: one shape directly when it sits at the centre
// of mass, else a compound. Sets the centre of mass and the inertia per unit mass.
void PhysicsWorld::Impl::rebuildBody(BodyRec& b) {
    bool wasIn = b.inWorld;
    if (wasIn) removeBodyFromWorld(b);

    struct Part {
        ColliderRec* rec;
        Vector3 center;
        Quaternion rotation;
    };
    std::vector<Part> solids;
    float totalVolume = 0;
    auto centerOf = [](const ColliderRec& c) {
        const Pose& rel = c.relative;
        return rel.position + rel.rotation * (rel.scale * c.center);
    };
    for (ColliderRec* c : b.colliders) {
        // Triggers and colliders without a shape add neither mass nor collision, but still get
        // their local transform below.
        if (!c->shape || c->trigger) continue;
        solids.push_back({c, centerOf(*c), c->relative.rotation});
        totalVolume += c->volume;
    }
    Vector3 com(0);
    if (b.rb && b.rb->centerOfMassSet()) {
        com = b.rb->centerOfMassSetting();
    } else if (!solids.empty()) {
        // Average of the centres weighted by volume, or equally when there is none. Volumes 1 at x
        // = 0 and 3 at x = 4 put the centre at x = 3.
        for (auto& p : solids)
            com += p.center * (totalVolume > 0 ? p.rec->volume / totalVolume : 1.0f / static_cast<float>(solids.size()));
    }
    for (int i = 0; i < 3; ++i) com[i] = safe(com[i], 0);
    // Compared after cleaning, since NaN differs from itself and would raise the version on every
    // rebuild.
    if (com != b.com) ++b.comVersion;
    b.com = com;
    for (ColliderRec* c : b.colliders) {
        c->local.setIdentity();
        // Bullet places a body's origin at its centre of mass, so collider positions are taken
        // relative to it.
        c->local.setOrigin(toBt(centerOf(*c) - com));
        c->local.setRotation(toBt(c->relative.rotation));
    }

    btCollisionShape* shape = emptyShape();
    b.compound.reset();
    b.tag.empty = solids.empty();
    b.tag.collider = nullptr;
    btVector3 inertia(1, 1, 1);
    if (solids.size() == 1) {
        const Part& p = solids[0];
        Vector3 off = p.center - com;
        // A quaternion and its negative are the same rotation, hence the inner absolute value; 0
        // means no rotation.
        float dq = std::fabs(std::fabs(glm::dot(p.rotation, math::identity)) - 1.0f);
        if (glm::dot(off, off) < 1e-12f && dq < 1e-7f) {
            shape = p.rec->shape.get();
            b.tag.collider = p.rec;
            shape->calculateLocalInertia(1, inertia);
        }
    }
    if (!solids.empty() && !b.tag.collider) {
        // The tree over the children is used only for more than 8 of them.
        b.compound = std::make_unique<btCompoundShape>(solids.size() > 8, static_cast<int>(solids.size()));
        btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (auto& p : solids) {
            b.compound->addChildShape(p.rec->local, p.rec->shape.get());
            // The shares add up to 1, so the sum is the inertia per unit mass.
            float m = totalVolume > 0 ? p.rec->volume / totalVolume : 1.0f / static_cast<float>(solids.size());
            btVector3 li;
            p.rec->shape->calculateLocalInertia(m, li);
            btMatrix3x3 rot = p.rec->local.getBasis();
            btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
            btMatrix3x3 i = rot * diag * rot.transpose();
            btVector3 d = p.rec->local.getOrigin();
            btScalar d2 = d.length2();
            // Parallel axis theorem: a share of 0.5 at offset (2, 0, 0) adds nothing about x and 2
            // about y and z.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) i[r][c] += m * ((r == c ? d2 : 0) - d[r] * d[c]);
            sum += i;
        }
        // Bullet takes inertia as three values along the body's axes, so only the diagonal is
        // passed on.
        inertia = btVector3(sum[0][0], sum[1][1], sum[2][2]);
        shape = b.compound.get();
    }
    // The negated test also catches NaN, so each component ends up positive and can be inverted.
    for (int i = 0; i < 3; ++i)
        if (!(inertia[i] > 1e-9f)) inertia[i] = 1e-9f;
    b.inertia = inertia;
    b.body->setCollisionShape(shape);
    b.mass = -1;  // mass properties are applied again
    b.shapeDirty = false;
    b.synced = false;  // placed again from the object's pose and the new centre of mass
    // A body with a rigid body joins the world even if it was not in it before; others return only
    // if they were.
    if (wasIn || b.rb) addBodyToWorld(b);
}

}  // namespace engine
