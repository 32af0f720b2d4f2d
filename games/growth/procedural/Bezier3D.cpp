/*
 * Grows a four-sided tapered tube mesh along the straight line from control point 0 to control
 * point 3, which are child transforms cached in points. The two middle points do not bend the
 * tube; point 2 only serves to give the end direction. Points are placed or copied first, then
 * cached, and only then can the mesh be built from them. Each manual update pins the tip to its
 * attraction point if it has one, rebuilds the mesh when an input has changed, and hands the same
 * mesh to the collider.
 */
#include "games/growth/procedural/Bezier3D.h"

#include <algorithm>
#include <string>

#include "games/growth/procedural/TTtree.h"
#include "games/growth/procedural/TreeRandomPoint.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

using namespace engine;

namespace procedural {

namespace {
const char* const kPointNames[4] = {"0", "1", "2", "3"};
}

// CreateMesh can look up a missing filter later, but the collider is fetched only here and in
// copyFrom.
void Bezier3D::init() {
    if (_initialized) return;
    _initialized = true;
    _meshFilter = getComponent<MeshFilter>();
    _meshCollider = getComponent<MeshCollider>();
}

Transform* Bezier3D::controlPoint(int k) const { return transform().find(kPointNames[k]); }

// A missing point reads as the local origin, so callers need no null check.
Vector3 Bezier3D::localPoint(int k) const {
    if (k < static_cast<int>(points.size()))
        if (Transform* t = points[static_cast<std::size_t>(k)].get()) return t->localPosition();
    return Vector3(0);
}

// A missing child still gets an entry, so index k always means control point k. Zeroing the stamp
// makes the next UpdateManually pin the tip again.
void Bezier3D::updateCachePoints() {
    _pinStamp = 0;
    points.clear();
    _cachePoints.clear();
    for (int k = 0; k < 4; ++k) {
        Transform* t = controlPoint(k);
        points.emplace_back(t);
        _cachePoints.push_back(t ? t->localPosition() : Vector3(0));
    }
}

// Positions and rotations are copied in world space, so the copy's points coincide with the
// source's even under another parent; scale is copied locally. The attraction point is not copied.
void Bezier3D::copyFrom(Bezier3D& from) {
    points.clear();
    for (int k = 0; k < 4; ++k) {
        Transform* own = controlPoint(k);
        Transform* other = from.controlPoint(k);
        if (!own || !other) continue;
        own->setPosition(other->position());
        own->setRotation(other->rotation());
        own->setLocalScale(other->localScale());
    }
    updateCachePoints();
    startWithUpFace = from.startWithUpFace;
    resolution = from.resolution;
    length = from.length;
    highestX = from.highestX;
    highestY = from.highestY;
    percentStart = from.percentStart;
    percentEnd = from.percentEnd;
    thickness1 = from.thickness1;
    thickness2 = from.thickness2;
    percent = from.percent;
    _percent = from._percent;
    _shouldUpdate = from._shouldUpdate;
    _initialized = from._initialized;
    _prevThickness1 = from._prevThickness1;
    _prevThickness2 = from._prevThickness2;
    // The components must be this object's own, or the build below would write into the source's
    // mesh.
    _meshFilter = getComponent<MeshFilter>();
    _meshCollider = getComponent<MeshCollider>();
    // Forgetting the built mesh forces a real rebuild even if the key matches.
    _builtMesh.reset();
    CreateMesh();
}

// Puts the points at heights 0, 1, 2 and 3 thirds of length, with points 2 and 3 pushed sideways
// by the grow rates. With length 6, point 2 sits at height 4 and the tip at 6. Returns true only
// if the tip snapped to an attraction point.
bool Bezier3D::createRandomPoints(TTtree& tree) {
    bool snapped = false;
    for (int k = 0; k < 4; ++k) {
        // The angle is drawn for points 0 and 1 too, though they override the result; skipping
        // those draws would shift the random sequence for everything after.
        float a = Random::range(0.0f, 2 * math::PI);
        Vector3 v(std::sin(a) * tree.x_grow_rate, static_cast<float>(k), std::cos(a) * tree.z_grow_rate);
        if (k == 1) v = Vector3(0, 1, 0);
        if (k == 0) v = Vector3(0);
        Transform* child = controlPoint(k);
        if (!child) {
            GameObject* g = GameObject::create(kPointNames[k]);
            child = &g->transform();
        }
        child->setParent(&transform(), false);
        child->setLocalPosition(v * length / 3.0f);
        child->setLocalRotation(Quaternion(1, 0, 0, 0));
        child->setLocalScale(Vector3(1));
        if (k == 3) {
            // The search uses the tip's world position, so it has to follow the parenting and
            // local placement above. A claimed point is remembered for later pinning and switched
            // off.
            if (Transform* p = tree.getNearestPoint(child->position(), tree.randomPointDistanceLimit)) {
                child->setPosition(p->position());
                _relativePoint = p;
                p->gameObject().setActive(false);
                snapped = true;
            }
        }
    }
    // Caching waits until after the snap so that the stored tip position is the final one.
    updateCachePoints();
    return snapped;
}

// The middle points are ignored and t is not clamped: 0.5 gives the midpoint, 1.5 runs past p3.
Vector3 Bezier3D::PointOnPath(float t, const Vector3& p0, const Vector3&, const Vector3&, const Vector3& p3) {
    return p0 + (p3 - p0) * t;
}

Vector3 Bezier3D::calculateLocalPosition(float t) const {
    return PointOnPath(t, localPoint(0), localPoint(1), localPoint(2), localPoint(3));
}

// World-space direction of the last control leg, from 2 to 3, which can differ from the direction
// of the drawn tube. Zero if either point is missing.
Vector3 Bezier3D::getLastDirection() const {
    Transform* p2 = points.size() > 2 ? points[2].get() : nullptr;
    Transform* p3 = points.size() > 3 ? points[3].get() : nullptr;
    if (!p2 || !p3) return Vector3(0);
    return math::normalized(p3->position() - p2->position());
}

// Scale acts first, then rotation, then translation: each rotation column is multiplied by its
// axis scale, and the position fills the fourth column.
Matrix4x4 localPose(const Transform& t) {
    const glm::mat3 r = glm::mat3_cast(t.localRotation());
    const Vector3 s = t.localScale();
    return Matrix4x4(Vector4(r[0] * s.x, 0), Vector4(r[1] * s.y, 0), Vector4(r[2] * s.z, 0),
                     Vector4(t.localPosition(), 1));
}

// Multiplies local poses from t up to, but not including, the ancestor. For t under A under the
// ancestor the result is pose(A) * pose(t). If the ancestor is not above t, it returns false and
// leaves out untouched.
bool poseIn(const Transform& t, const Transform& ancestor, Matrix4x4& out) {
    if (&t == &ancestor) {
        out = Matrix4x4(1.0f);
        return true;
    }
    // The first step needs no product: the pose below t is the identity.
    Matrix4x4 m = localPose(t);
    for (const Transform* p = t.parent(); p; p = p->parent()) {
        if (p == &ancestor) {
            out = m;
            return true;
        }
        m = localPose(*p) * m;
    }
    return false;
}

bool Bezier3D::UpdateManually(const TipSpace* space) {
    _percent = percent;
    // The tip follows its attraction point; over unmoved chains it is where it was put last time.
    if (Transform* p = _relativePoint.get())
        if (points.size() > 3 && points[3])
            if (_pinStamp == 0 || p->changedSince(_pinStamp) || points[3]->changedSince(_pinStamp)) {
                // The shortcut works in the root's space and avoids world transforms. It needs the
                // tip to be a direct child of this object, since ownerToRoot is inverted to get a
                // position local to the owner; otherwise the world position is set.
                if (space && space->root && points[3]->parent() == &transform() && pointPose(*p, *space->root))
                    points[3]->setLocalPosition(Vector3(glm::inverse(space->ownerToRoot) * _pointPose.m[3]));
                else
                    points[3]->setPosition(p->position());
                // Taken after the tip has moved, so that this move does not itself count as a
                // change next time.
                _pinStamp = Transform::changeCounter();
            }
    _prevThickness1 = thickness1;
    _prevThickness2 = thickness2;
    CreateMesh();
    // Comes after CreateMesh, which may have just given the filter its mesh.
    if (MeshCollider* mc = _meshCollider.get())
        if (MeshFilter* mf = _meshFilter.get()) mc->sharedMesh = mf->sharedMesh;
    return true;
}

bool Bezier3D::pointPose(const Transform& p, const Transform& root) {
    if (_pointPose.point == &p && _pointPose.root == &root && _pointPose.stamp != 0 && !p.changedSince(_pointPose.stamp))
        return true;
    // The key is cleared before the attempt, so a failed lookup leaves nothing that could match
    // later.
    _pointPose.point = nullptr;
    if (!poseIn(p, root, _pointPose.m)) return false;
    _pointPose = {&p, &root, Transform::changeCounter(), _pointPose.m};
    return true;
}

void Bezier3D::CreateMesh() {
    if (!_meshFilter) _meshFilter = getComponent<MeshFilter>();
    MeshFilter* filter = _meshFilter.get();
    if (!filter) return;
    if (!filter->sharedMesh) filter->setMesh(std::make_shared<Mesh>());
    Mesh& mesh = *filter->sharedMesh;
    // The same curve, span and thicknesses in the same mesh give the same tube (and extremes): kept.
    const MeshKey key{localPoint(0), localPoint(3), percent,    percentStart,   percentEnd,
                      thickness1,    thickness2,    resolution, startWithUpFace};
    // The built mesh is held weakly, so a freed or replaced one fails this test and is rebuilt.
    // The key uses local points, so moving the whole object costs no rebuild.
    if (_builtMesh.lock() == filter->sharedMesh && key == _builtKey) return;
    _builtKey = key;
    _builtMesh = filter->sharedMesh;

    // At least one segment; the arrays follow the resolution and are reused while it stays.
    const int res = std::max(1, resolution);
    // The loop below fills 4 * (res + 1) vertices and 24 * res + 12 indices, and the arrays need
    // exactly that room: 16 and 84 for res 3.
    const auto nv = static_cast<std::size_t>(vertexCountFor(res));
    const auto ni = static_cast<std::size_t>(indexCountFor(res));
    if (vertList.size() != nv) vertList.assign(nv, Vector3(0));
    if (uvList.size() != nv) uvList.assign(nv, Vector2(0));
    if (triList.size() != ni) triList.assign(ni, 0);

    // Two triangles close the base ring; the side indices therefore start at 6.
    const std::uint32_t cap[6] = {2, 1, 0, 0, 3, 2};
    std::copy(cap, cap + 6, triList.begin());
    const Vector3 Z(0, 0, -1);
    const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}};
    std::size_t v = 0, n = 6;
    const Vector3 p0 = localPoint(0), p3 = localPoint(3);
    for (int i = 0; i < res; ++i) {
        // percent grows the tube within its window. With start 0.2, end 1 and percent 0.5 the span
        // is 0.4, so two segments run 0.2 to 0.4 to 0.6.
        const float span = percent * (percentEnd - percentStart);
        float t0 = percentStart + (static_cast<float>(i) / static_cast<float>(res)) * span;
        float t1 = percentStart + (static_cast<float>(i + 1) / static_cast<float>(res)) * span;
        Vector3 A = p0 + (p3 - p0) * t0;
        Vector3 B = p0 + (p3 - p0) * t1;
        // These are centre-line points, without the ring's thickness, and the maxima carry over
        // from earlier builds.
        if (A.x > highestX.x) highestX = A;
        if (B.x > highestX.x) highestX = B;
        if (A.y > highestY.y) highestY = A;
        if (B.y > highestY.y) highestY = B;
        Vector3 d = B - A;
        // An upward direction lays the base ring flat, whatever way the tube leans.
        if (i == 0 && startWithUpFace) d = Vector3(0, 1, 0);
        d = math::normalized(d);
        // One segment has a single ring thickness: the base one.
        float th = res > 1 ? thickness1 + (thickness2 - thickness1) * static_cast<float>(i) / static_cast<float>(res - 1)
                           : thickness1;
        // S points sideways from the segment and T shifts the whole ring half a thickness along
        // it. For d up and th 0.2, S is (0.2, 0, 0) and T is (0.1, 0, 0), so corners span x from
        // -0.1 to 0.3 and z from -0.2 to 0.2.
        Vector3 S = glm::cross(Z, d) * th;
        Vector3 T = math::normalized(S) * th * 0.5f;
        const Vector3 o[4] = {S + Z * th + T, -S + Z * th + T, -S - Z * th + T, S - Z * th + T};
        for (int k = 0; k < 4; ++k) {
            vertList[v + static_cast<std::size_t>(k)] = A + o[k];
            uvList[v + static_cast<std::size_t>(k)] = uvs[k];
        }
        const auto b = static_cast<std::uint32_t>(v);
        // Indices b + 4 to b + 7 name the next ring, which the following pass writes, so
        // neighbouring segments share vertices.
        const std::uint32_t side[24] = {b + 6, b + 5, b + 1, b + 1, b + 2, b + 6, b + 7, b + 3, b,     b,     b + 4, b + 7,
                                        b + 1, b + 5, b + 4, b + 4, b,     b + 1, b + 3, b + 7, b + 6, b + 6, b + 2, b + 3};
        std::copy(side, side + 24, triList.begin() + static_cast<std::ptrdiff_t>(n));
        // No pass follows the last segment, so it writes its own far ring, reusing its near ring's
        // offsets, and closes it with a cap wound opposite to the base one.
        if (i == res - 1) {
            for (int k = 0; k < 4; ++k) {
                vertList[v + 4 + static_cast<std::size_t>(k)] = B + o[k];
                uvList[v + 4 + static_cast<std::size_t>(k)] = uvs[k];
            }
            const std::uint32_t tip[6] = {b + 4, b + 5, b + 6, b + 6, b + 7, b + 4};
            std::copy(tip, tip + 6, triList.begin() + static_cast<std::ptrdiff_t>(n + 24));
            v += 8;
            n += 30;
        } else {
            v += 4;
            n += 24;
        }
    }
    mesh.vertices.assign(vertList.begin(), vertList.end());
    mesh.uv.assign(uvList.begin(), uvList.end());
    mesh.setSubMeshCount(1);
    mesh.subMeshes[0].assign(triList.begin(), triList.end());
    // Normals and bounds are derived from the vertices and triangles, so both must already be in
    // place.
    mesh.recalculateNormals();
    mesh.recalculateBounds();
    mesh.markChanged();
}

// Walks the full line from 0 to 3 in ten pieces, ignoring percent, so the triangle must be in
// world space. outPercent is the end of the piece that hit: a crossing at 0.34 reports 0.4. It
// stays -1 on a miss.
bool Bezier3D::isIntersectWithTriangle(const Vector3& a, const Vector3& b, const Vector3& c, float& outPercent) const {
    outPercent = -1;
    Transform* t0 = points.size() > 0 ? points[0].get() : nullptr;
    Transform* t3 = points.size() > 3 ? points[3].get() : nullptr;
    if (!t0 || !t3) return false;
    const Vector3 p0 = t0->position(), p3 = t3->position();
    Vector3 prev = p0;
    for (int i = 1; i <= 10; ++i) {
        Vector3 cur = p0 + (p3 - p0) * (static_cast<float>(i) * 0.1f);
        if (isLineIntersectWithTriangle(prev, cur, a, b, c)) {
            outPercent = static_cast<float>(i) * 0.1f;
            return true;
        }
        prev = cur;
    }
    return false;
}

bool Bezier3D::isLineIntersectWithTriangle(const Vector3& lineStart, const Vector3& lineEnd, const Vector3& a,
                                           const Vector3& b, const Vector3& c) {
    math::Plane plane(math::normalized(glm::cross(b - a, c - a)), a);
    Vector3 hit(0);
    // hit is meaningful only when the first test succeeds, so the order matters.
    return getIntersectionPoint(plane, lineStart, lineEnd, hit) && Isinside(hit, a, b, c);
}

bool Bezier3D::getIntersectionPoint(const math::Plane& plane, const Vector3& start, const Vector3& end,
                                    Vector3& intersection) {
    intersection = Vector3(0);
    bool startFront = plane.getDistanceToPoint(start) > 0;
    bool endFront = plane.getDistanceToPoint(end) > 0;
    // A point exactly on the plane counts as behind it, so a segment lying in the plane never
    // hits.
    if (startFront == endFront) return false;
    math::Ray ray{start, math::normalized(end - start)};
    float enter = 0;
    if (!plane.raycast(ray, enter)) return false;
    intersection = start + ray.direction * enter;
    return true;
}

// Expects p in the triangle's plane. Inside, the three cross products point the same way whichever
// way the triangle is wound; on an edge one of them is zero, and the strict comparison rejects it.
bool Bezier3D::Isinside(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 pa = a - p, pb = b - p, pc = c - p;
    Vector3 u = glm::cross(pa, pb), v = glm::cross(pb, pc), w = glm::cross(pc, pa);
    return glm::dot(u, v) > 0 && glm::dot(u, w) > 0 && glm::dot(v, w) > 0;
}

// theta is uniform in angle, not over the sphere's area, so directions crowd toward the z axis.
Vector3 Bezier3D::RandomGrowthVector(float distance) {
    float theta = Random::range(0.0f, math::PI);
    float phi = Random::range(0.0f, 2 * math::PI);
    return Vector3(std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)) * distance;
}

// Compares exactly with the last updateCachePoints snapshot. UpdateManually does not refresh it,
// so a tip moved there reads as changed.
bool Bezier3D::isChildrenPositionChanged() const {
    for (std::size_t k = 0; k < points.size() && k < _cachePoints.size(); ++k)
        if (points[k] && points[k]->localPosition() != _cachePoints[k]) return true;
    return false;
}

void registerBezier3DTypes() {
    engine::registerType<Bezier3D>("Bezier3D")
        .field("points", &Bezier3D::points)
        .field("startWithUpFace", &Bezier3D::startWithUpFace)
        .field("resolution", &Bezier3D::resolution)
        .field("length", &Bezier3D::length)
        .field("highestY", &Bezier3D::highestY)
        .field("highestX", &Bezier3D::highestX)
        .field("percentStart", &Bezier3D::percentStart)
        .field("percentEnd", &Bezier3D::percentEnd)
        .field("thickness1", &Bezier3D::thickness1)
        .field("thickness2", &Bezier3D::thickness2)
        .field("percent", &Bezier3D::percent);
}

}  // namespace procedural
