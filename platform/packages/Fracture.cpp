/*
 * Breaks an object's mesh into convex pieces and gives each its own object, collider and rigid
 * body. split turns the mesh into a polyhedron, cuts the largest piece by random planes with clip,
 * and builds a mesh per piece around its centroid; insetCorners shrinks each piece for its
 * collision hull. Fracture::initialize drives this, or uses authored child pieces instead, hands
 * on the motion and mass of the original body, and then tells the listeners, which are shared by
 * all Fracture components.
 */
#include "platform/packages/Fracture.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

namespace engine {

namespace {

// A convex polyhedron as planar faces; each face a convex polygon wound so that its fan triangles face out.
struct Vert {
    Vector3 p, n;
    Vector2 uv;
};
struct Face {
    std::vector<Vert> poly;
    // Marks a face made by a cut. clip copies the flag when it cuts the face again, and polyMesh
    // uses it to sort faces into submeshes.
    bool cap = false;
};
using Poly = std::vector<Face>;

Vert mix(const Vert& a, const Vert& b, float t) {
    // The blend of two unit normals is shorter than one unit, so it is normalised again.
    return {a.p + (b.p - a.p) * t, math::normalized(a.n + (b.n - a.n) * t), a.uv + (b.uv - a.uv) * t};
}

// Sums the signed tetrahedra between the origin and each fan triangle. With faces wound outward on
// a closed shape the parts outside it cancel, wherever the origin lies. A triangle at (1,0,0),
// (0,1,0), (0,0,1) adds 1/6.
float polyVolume(const Poly& poly, Vector3* centroid = nullptr) {
    double v = 0;
    Vector3 c(0);
    for (const Face& f : poly)
        for (std::size_t i = 1; i + 1 < f.poly.size(); ++i) {
            const Vector3 &a = f.poly[0].p, &b = f.poly[i].p, &d = f.poly[i + 1].p;
            float t = glm::dot(a, glm::cross(b, d)) / 6;
            v += t;
            // A tetrahedron's centroid is the mean of its four corners, the origin being one, and
            // it is weighted by its signed volume.
            c += (a + b + d) * (t / 4);
        }
    if (centroid) *centroid = v != 0 ? c / static_cast<float>(v) : Vector3(0);
    return static_cast<float>(v);
}

// Keeps the part of the polyhedron where dot(n, p) <= d and closes it with a cap; false when nothing of
// it would be left on either side.
bool clip(const Poly& in, const Vector3& n, float d, Poly& out) {
    // Points this close to the plane count as kept, so rounding does not cut a face along its own
    // edge.
    const float eps = 1e-5f;
    out.clear();
    std::vector<Vector3> capPoints;
    for (const Face& f : in) {
        Face o;
        o.cap = f.cap;
        std::size_t m = f.poly.size();
        for (std::size_t i = 0; i < m; ++i) {
            const Vert& s = f.poly[i];
            const Vert& e = f.poly[(i + 1) % m];
            float ds = glm::dot(n, s.p) - d, de = glm::dot(n, e.p) - d;
            bool sin = ds <= eps, ein = de <= eps;
            // A corner lying on the plane is part of the cut outline even if no edge crosses
            // there.
            if (std::abs(ds) <= eps) capPoints.push_back(s.p);
            if (sin) o.poly.push_back(s);
            if (sin != ein) {
                // The fraction along the edge where the distance reaches zero: from -1 to 3 it is
                // -1 / -4 = 0.25. One end is within eps and the other beyond it, so the divisor is
                // not zero.
                Vert x = mix(s, e, ds / (ds - de));
                o.poly.push_back(x);
                capPoints.push_back(x.p);
            }
        }
        // Cut points that land on a corner would leave slivers: drop repeated points.
        std::vector<Vert> kept;
        for (const Vert& v : o.poly)
            if (kept.empty() || glm::distance(kept.back().p, v.p) > 1e-5f) kept.push_back(v);
        while (kept.size() > 1 && glm::distance(kept.front().p, kept.back().p) <= 1e-5f) kept.pop_back();
        o.poly = std::move(kept);
        // A face with fewer than three corners left has no area and is dropped.
        if (o.poly.size() >= 3) out.push_back(std::move(o));
    }
    // The cap: the cut points in order around their centre, counter-clockwise about n.
    std::vector<Vector3> pts;
    // Neighbouring faces share the cut edges, so the same point arrives more than once.
    for (const Vector3& p : capPoints) {
        bool dup = false;
        for (const Vector3& q : pts) dup = dup || glm::distance(p, q) < 1e-5f;
        if (!dup) pts.push_back(p);
    }
    // The plane missed the polyhedron or only touched it: what was kept is still closed, or
    // nothing was kept.
    if (pts.size() < 3) return !out.empty();
    Vector3 c(0);
    for (const Vector3& p : pts) c += p;
    c /= static_cast<float>(pts.size());
    // The helper axis is swapped when n is nearly parallel to x, where the cross product would
    // shrink towards zero.
    Vector3 t1 = math::normalized(std::abs(n.x) < 0.9f ? glm::cross(n, Vector3(1, 0, 0)) : glm::cross(n, Vector3(0, 1, 0)));
    Vector3 t2 = glm::cross(n, t1);
    // A cut through a convex shape is convex and has its centre inside, so sorting by angle gives
    // the outline. t1 x t2 = n makes rising angles counter-clockwise about n, which faces the cap
    // away from the kept side.
    std::sort(pts.begin(), pts.end(), [&](const Vector3& a, const Vector3& b) {
        return std::atan2(glm::dot(a - c, t2), glm::dot(a - c, t1)) < std::atan2(glm::dot(b - c, t2), glm::dot(b - c, t1));
    });
    Face cap;
    cap.cap = true;
    // The cap is flat shaded with n, and its texture coordinates are distances in mesh units along
    // the two axes.
    for (const Vector3& p : pts) cap.poly.push_back({p, n, {glm::dot(p, t1), glm::dot(p, t2)}});
    out.push_back(std::move(cap));
    return true;
}

// Convex when no vertex lies in front of any triangle's plane. The tolerance grows with the mesh:
// a bounds diagonal of 5 allows 5e-4, and it does not fall below 1e-4. The work is triangles times
// vertices.
bool isConvex(const Mesh& m) {
    auto tris = m.triangles();
    math::Bounds b = m.bounds();
    float eps = 1e-4f * std::max(1.0f, glm::length(b.size()));
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        const Vector3 &a = m.vertices[tris[t]], &b1 = m.vertices[tris[t + 1]], &c = m.vertices[tris[t + 2]];
        Vector3 n = glm::cross(b1 - a, c - a);
        float len = glm::length(n);
        // A triangle without area has no usable normal and decides nothing.
        if (len < 1e-12f) continue;
        n /= len;
        for (const Vector3& v : m.vertices)
            if (glm::dot(n, v - a) > eps) return false;
    }
    return !tris.empty();
}

Poly boxPoly(const math::Bounds& b) {
    Vector3 lo = b.min(), hi = b.max();
    Poly poly;
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : normals) {
        // Two axes across the face with u x v = n, walked counter-clockwise about n.
        Vector3 u = std::abs(n.x) > 0 ? Vector3(0, 1, 0) : std::abs(n.y) > 0 ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
        Vector3 v = glm::cross(n, u);
        // The box centre moved half the box's extent along n. For a box from 0 to (2, 4, 6) and n
        // = (1, 0, 0) this gives (2, 2, 3), with half sizes 2 along u and 3 along v.
        Vector3 c = (lo + hi) * 0.5f + n * (glm::dot(glm::abs(n), hi - lo) * 0.5f);
        float hu = glm::dot(glm::abs(u), hi - lo) * 0.5f, hv = glm::dot(glm::abs(v), hi - lo) * 0.5f;
        Face f;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& k : corners)
            f.poly.push_back({c + u * (k[0] * hu) + v * (k[1] * hv), n, {(k[0] + 1) / 2, (k[1] + 1) / 2}});
        poly.push_back(std::move(f));
    }
    return poly;
}

Poly meshPoly(const Mesh& m) {
    if (!isConvex(m)) {
        Log::warning("fracture: mesh '" + m.name + "' is not convex; splitting its bounding box");
        return boxPoly(m.bounds());
    }
    Poly poly;
    auto tris = m.triangles();
    // Each triangle becomes its own face; flat areas are not merged into larger polygons.
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        Face f;
        for (int k = 0; k < 3; ++k) {
            std::uint32_t i = tris[t + k];
            // A mesh with no normal or texture coordinate for this vertex gets up and zero.
            f.poly.push_back({m.vertices[i], i < m.normals.size() ? m.normals[i] : Vector3(0, 1, 0),
                              i < m.uv.size() ? m.uv[i] : Vector2(0)});
        }
        if (glm::length(glm::cross(f.poly[1].p - f.poly[0].p, f.poly[2].p - f.poly[0].p)) > 1e-12f) poly.push_back(std::move(f));
    }
    return poly;
}

std::shared_ptr<Mesh> polyMesh(const Poly& poly, const Vector3& center) {
    auto m = std::make_shared<Mesh>();
    m->name = "fragment";
    std::vector<std::uint32_t> outer, caps;
    for (const Face& f : poly) {
        // Faces do not share vertices, so each keeps its own normals and edges stay sharp.
        auto first = static_cast<std::uint32_t>(m->vertices.size());
        for (const Vert& v : f.poly) {
            // Stored relative to the centre; initialize places the piece's object at that centre,
            // which puts the piece back where it was cut.
            m->vertices.push_back(v.p - center);
            m->normals.push_back(v.n);
            m->uv.push_back(v.uv);
        }
        auto& dst = f.cap ? caps : outer;
        // A fan from the first corner: five corners give (0,1,2), (0,2,3) and (0,3,4). This holds
        // because the faces are convex.
        for (std::uint32_t i = 1; i + 1 < f.poly.size(); ++i) dst.insert(dst.end(), {first, first + i, first + i + 1});
    }
    m->setSubMeshCount(2);
    // Submesh 0 is the old surface and 1 the cut faces, the order in which initialize lists the
    // outside and inside materials.
    m->setTriangles(std::move(outer), 0);
    m->setTriangles(std::move(caps), 1);
    m->recalculateTangents();
    return m;
}

struct Listeners {
    std::vector<std::pair<int, Fracture::DemolitionListener>> list;
    // Only counts up, so the id of a removed listener is not given out again.
    int next = 1;
};
Listeners& listeners() {
    static Listeners l;
    return l;
}

}  // namespace

namespace fracture {

// The same signed sum as polyVolume, taken over the triangle list; it comes out negative when the
// triangles face inward.
float volume(const Mesh& mesh) {
    double v = 0;
    auto tris = mesh.triangles();
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3)
        v += glm::dot(mesh.vertices[tris[t]], glm::cross(mesh.vertices[tris[t + 1]], mesh.vertices[tris[t + 2]])) / 6;
    return static_cast<float>(v);
}

std::vector<Vector3> insetCorners(const Mesh& piece, const Vector3& scale, float inset) {
    // An empty result means no inset hull could be made; initialize then leaves the piece's own
    // mesh on the collider.
    if (!std::isfinite(inset) || inset < 0 || piece.vertices.empty()) return {};
    // The corners are divided by the scale at the end, so a zero or non-finite axis is refused
    // first.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(scale[i]) || std::abs(scale[i]) < 1e-12f) return {};
    // Worked in the scaled space, where the padding is measured, and in double.
    std::vector<glm::dvec3> pts;
    pts.reserve(piece.vertices.size());
    for (const Vector3& v : piece.vertices) pts.emplace_back(glm::dvec3(v) * glm::dvec3(scale));
    glm::dvec3 lo = pts[0], hi = pts[0];
    for (const auto& p : pts) lo = glm::min(lo, p), hi = glm::max(hi, p);
    const double size = glm::length(hi - lo);
    // Written as a negated test so that NaN is refused too.
    if (!(size > 0)) return {};
    const double eps = 1e-7 * size;
    const double merge = 1e-5 * size;  // planes and corners closer than this are one
    // The supporting planes of the faces: a triangle's plane that every vertex lies behind (a sliver
    // triangle's unsteady normal fails this and is left out), each plane once.
    struct Plane {
        glm::dvec3 n;
        double d;
    };
    std::vector<Plane> planes;
    auto tris = piece.triangles();
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        if (tris[t] >= pts.size() || tris[t + 1] >= pts.size() || tris[t + 2] >= pts.size()) continue;
        const glm::dvec3 &a = pts[tris[t]], &b = pts[tris[t + 1]], &c = pts[tris[t + 2]];
        glm::dvec3 n = glm::cross(b - a, c - a);
        double len = glm::length(n);
        // The cross product's length is twice the triangle's area, so it is compared with size
        // squared.
        if (!(len > 1e-12 * size * size)) continue;
        n /= len;
        double d = glm::dot(n, a);
        bool supporting = true;
        for (const auto& p : pts) supporting = supporting && glm::dot(n, p) <= d + eps;
        if (!supporting) continue;
        bool known = false;
        // Stored planes are already moved in, so the inset is added back before comparing: a face
        // at 2 with inset 0.1 is stored as 1.9, and 1.9 + 0.1 - 2 is about 0. This keeps the two
        // triangles of a quad from giving two planes.
        for (const Plane& q : planes)
            known = known || (glm::dot(q.n, n) > 1 - 1e-8 && std::abs(q.d + inset - d) <= merge);
        if (!known) planes.push_back({n, d - static_cast<double>(inset)});
    }
    // Corners of the moved-in planes: every three that meet in a point behind all the others.
    std::vector<glm::dvec3> corners;
    // The time grows with the cube of the plane count, and more for triples that do meet, since
    // those are tested against all planes.
    for (std::size_t i = 0; i < planes.size(); ++i)
        for (std::size_t j = i + 1; j < planes.size(); ++j)
            for (std::size_t k = j + 1; k < planes.size(); ++k) {
                const Plane &p = planes[i], &q = planes[j], &r = planes[k];
                glm::dvec3 qr = glm::cross(q.n, r.n);
                double det = glm::dot(p.n, qr);
                // Two of the planes are parallel, or all three run along one direction: there is
                // no single meeting point.
                if (std::abs(det) < 1e-9) continue;
                // The meeting point of three planes from cross products: for x = 1, y = 2 and z =
                // 3, det is 1 and the sum is (1, 2, 3).
                glm::dvec3 x = (qr * p.d + glm::cross(r.n, p.n) * q.d + glm::cross(p.n, q.n) * r.d) / det;
                bool inside = true;
                for (const Plane& o : planes) inside = inside && glm::dot(o.n, x) <= o.d + eps;
                if (!inside) continue;
                bool seen = false;
                // Where more than three planes meet, several triples give the same corner.
                for (const auto& c : corners) seen = seen || glm::distance(c, x) <= merge;
                if (!seen) corners.push_back(x);
            }
    // A solid needs at least four corners.
    if (corners.size() < 4) return {};
    // Too thin to move in (the corners collapse onto a plane or less): none.
    glm::dvec3 c0 = corners[0], far1 = c0;
    for (const auto& c : corners)
        if (glm::distance(c, c0) > glm::distance(far1, c0)) far1 = c;
    // The longest reach from the first corner and the corner that spans the largest area with it
    // define a plane; the thickness is the greatest distance of a corner from that plane. Corners
    // that all lie on it give about 0.
    glm::dvec3 e1 = far1 - c0, n2(0);
    for (const auto& c : corners) {
        glm::dvec3 n = glm::cross(e1, c - c0);
        if (glm::length(n) > glm::length(n2)) n2 = n;
    }
    double thick = 0;
    if (glm::length(n2) > 0)
        for (const auto& c : corners) thick = std::max(thick, std::abs(glm::dot(glm::normalize(n2), c - c0)));
    if (!(thick > eps * 10)) return {};
    std::vector<Vector3> out;
    out.reserve(corners.size());
    // Back to unscaled mesh space, because the piece's object sits under the scaled original.
    for (const auto& c : corners) out.emplace_back(Vector3(c / glm::dvec3(scale)));
    return out;
}

std::vector<Piece> split(const Mesh& mesh, int count, std::uint32_t seed) {
    count = std::clamp(count, 1, 256);
    std::vector<Poly> pieces{meshPoly(mesh)};
    // The volume of the whole, kept as the measure for the smallest piece allowed and for the
    // reach of the cuts.
    float total = polyVolume(pieces[0]);
    if (!(total > 0)) count = 1;  // nothing to cut: a flat or empty mesh
    // The global generator serves the cuts with its state kept aside, so callers see no change.
    Random::State saved = Random::state();
    // The same mesh, count and seed therefore repeat the same cuts.
    Random::initState(seed);
    float size = glm::length(mesh.bounds().size());
    int failures = 0;
    // Failures are counted over the whole call, not in a row. After 64 of them the loop stops, so
    // the result can hold fewer pieces than asked for.
    while (static_cast<int>(pieces.size()) < count && failures < 64) {
        // Cutting the largest piece each time keeps the sizes from drifting far apart.
        std::size_t big = 0;
        float bigVol = -1;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            float v = polyVolume(pieces[i]);
            if (v > bigVol) bigVol = v, big = i;
        }
        Vector3 c;
        polyVolume(pieces[big], &c);
        Vector3 n = Random::onUnitSphere();
        // The plane passes near the centroid, with a reach that shrinks with the piece: at one
        // eighth of the total volume the cube root is 0.5, so the point lies within 0.05 of the
        // mesh size.
        Vector3 p = c + Random::insideUnitSphere() * (0.1f * size * std::cbrt(bigVol / std::max(total, 1e-9f)));
        float d = glm::dot(n, p);
        Poly a, b;
        // Negating both n and d keeps the other side of the same plane, so the two halves fill the
        // piece between them.
        bool ok = clip(pieces[big], n, d, a) && clip(pieces[big], -n, -d, b);
        float va = ok ? polyVolume(a) : 0, vb = ok ? polyVolume(b) : 0;
        // A half below one ten-thousandth of the whole is refused, and the piece stays uncut for
        // another try with a new plane.
        if (!ok || va < total * 1e-4f || vb < total * 1e-4f) {
            ++failures;
            continue;
        }
        // One half replaces the piece and the other is appended, so each good cut adds exactly
        // one.
        pieces[big] = std::move(a);
        pieces.push_back(std::move(b));
    }
    Random::setState(saved);
    std::vector<Piece> out;
    for (const Poly& poly : pieces) {
        Piece piece;
        // This call also fills in the centre, which the next line needs.
        piece.volume = polyVolume(poly, &piece.center);
        piece.mesh = polyMesh(poly, piece.center);
        out.push_back(std::move(piece));
    }
    return out;
}

}  // namespace fracture

void Fracture::hideOriginal(Vector3& velocity, Vector3& angular, float& mass) {
    GameObject& g = gameObject();
    // Without a rigid body the fragments start at rest and share a mass of 1.
    velocity = angular = Vector3(0);
    mass = 1;
    if (auto* body = g.getComponent<RigidBody>()) {
        velocity = body->velocity();
        angular = body->angularVelocity();
        mass = body->mass;
        // Removed rather than switched off, so the bodies below the object are the fragments alone.
        g.scene()->destroyComponent(body, true);
    }
    // Switched off but left on the object, unlike the body.
    for (auto* c : g.getComponents<Collider>()) c->setEnabled(false);
    for (auto* r : g.getComponents<Renderer>()) r->setEnabled(false);
}

std::vector<GameObject*> Fracture::fragments() const {
    std::vector<GameObject*> out;
    for (const Ref<GameObject>& g : fragments_)
        if (g) out.push_back(g.get());
    return out;
}

std::vector<GameObject*> Fracture::initialize() {
    // Runs once: later calls return the fragments without telling the listeners again. The early
    // exits below leave initialized_ false, so a failed call can be repeated.
    if (initialized_) return fragments();
    GameObject& g = gameObject();
    std::vector<GameObject*> made;
    if (preSplit) {
        // Collected before anything changes, so that an object without pieces keeps its body,
        // colliders and renderers.
        std::vector<GameObject*> children;
        for (Transform* ch : transform().children())
            if (ch->gameObject().getComponent<MeshFilter>()) children.push_back(&ch->gameObject());
        if (children.empty()) {
            Log::warning("fracture: " + g.name() + " has no authored pieces");
            return {};
        }
        Vector3 v, w;
        float mass;
        hideOriginal(v, w, mass);
        // A positive totalMass wins over the old body's mass: 12 over four pieces gives 3 each.
        // Only pieces without a body take this share; an authored body keeps its own mass.
        float share = (totalMass > 0 ? totalMass : mass) / static_cast<float>(children.size());
        for (GameObject* piece : children) {
            piece->setActive(true);
            if (piece->getComponents<Collider>().empty()) piece->addComponent<MeshCollider>()->convex = true;
            auto* body = piece->getComponent<RigidBody>();
            if (!body) {
                body = piece->addComponent<RigidBody>();
                body->mass = share;
            }
            // An authored body may have been held still or switched off until now.
            body->isKinematic = false;
            body->setEnabled(true);
            body->setVelocity(v);
            body->setAngularVelocity(w);
            made.push_back(piece);
        }
    } else {
        auto* filter = g.getComponent<MeshFilter>();
        if (!filter || !filter->sharedMesh || filter->sharedMesh->triangles().empty()) {
            Log::warning("fracture: " + g.name() + " has no mesh to split");
            return {};
        }
        auto pieces = fracture::split(*filter->sharedMesh, fragmentCount, static_cast<std::uint32_t>(seed));
        auto* renderer = g.getComponent<Renderer>();
        std::shared_ptr<Material> outside = renderer ? renderer->sharedMaterial() : nullptr;
        // Without an inside material the cut faces look like the outside.
        std::shared_ptr<Material> inside = insideMaterial ? insideMaterial : outside;
        Vector3 v, w;
        float mass;
        // Comes after the mesh check and the split, and before the loop that needs the velocities
        // and mass it fills in.
        hideOriginal(v, w, mass);
        float total = 0;
        for (auto& p : pieces) total += p.volume;
        float massAll = totalMass > 0 ? totalMass : mass;
        const Vector3 scale = transform().lossyScale();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            GameObject* piece = g.scene()->createObject(g.name() + "_fragment_" + std::to_string(i), &transform());
            piece->setLayer(g.layer());
            piece->transform().setLocalPosition(pieces[i].center);
            piece->addComponent<MeshFilter>()->setMesh(pieces[i].mesh);
            piece->addComponent<MeshRenderer>()->setSharedMaterials({outside, inside});
            auto* collider = piece->addComponent<MeshCollider>();
            collider->sharedMesh = pieces[i].mesh;
            // The inset is measured at the object's world scale, so the hull shrinks by the same
            // margin however the object is scaled.
            std::vector<Vector3> corners = fracture::insetCorners(*pieces[i].mesh, scale, MeshCollider::kHullMargin);
            if (!corners.empty()) {
                auto hull = std::make_shared<Mesh>();
                hull->name = "fragment hull";
                hull->vertices = std::move(corners);
                // The hull has vertices but no triangles; its bounds are worked out from those.
                hull->recalculateBounds();
                collider->sharedMesh = std::move(hull);
            }
            collider->convex = true;
            auto* body = piece->addComponent<RigidBody>();
            // Mass follows volume: with 10 to share over a total volume of 4, a piece of volume 1
            // gets 2.5. When the total is not positive the pieces share evenly.
            body->mass = total > 0 ? massAll * pieces[i].volume / total : massAll / pieces.size();
            body->setVelocity(v);
            body->setAngularVelocity(w);
            made.push_back(piece);
        }
    }
    // Set before the listeners run, so one that calls initialize gets the fragments back and does
    // not start a second split.
    initialized_ = true;
    fragments_.assign(made.begin(), made.end());
    // Listeners may add or remove themselves during the calls, so the loop runs over a copy. One
    // removed meanwhile is still called this time.
    auto snapshot = listeners().list;
    for (auto& [id, fn] : snapshot) fn(g, made);
    return made;
}

int Fracture::addDemolitionListener(DemolitionListener fn) {
    Listeners& l = listeners();
    // The entry takes the current number, and the return then hands out that same number while
    // moving on; the first id is 1.
    l.list.emplace_back(l.next, std::move(fn));
    return l.next++;
}

void Fracture::removeDemolitionListener(int id) {
    auto& list = listeners().list;
    // An unknown id matches nothing and leaves the list as it is.
    list.erase(std::remove_if(list.begin(), list.end(), [id](auto& e) { return e.first == id; }), list.end());
}

void registerFractureTypes() {
    registerType<Fracture>("Fracture")
        .field("fragmentCount", &Fracture::fragmentCount)
        .field("seed", &Fracture::seed)
        .field("preSplit", &Fracture::preSplit)
        .field("totalMass", &Fracture::totalMass)
        .field("insideMaterial", &Fracture::insideMaterial)
        .method("initialize", &Fracture::initialize);
}

}  // namespace engine
