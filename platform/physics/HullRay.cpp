#include "platform/physics/HullRay.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {

bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

}  // namespace

std::vector<HullPlane> hullPlanes(const btVector3* points, int count, btScalar margin) {
    std::vector<HullPlane> planes;
    if (!points || count < 4 || !std::isfinite(margin)) return planes;
    std::vector<float> coords;
    coords.reserve(static_cast<std::size_t>(count) * 3);
    btVector3 mn = points[0], mx = points[0];
    for (int i = 0; i < count; ++i) {
        const btVector3& p = points[i];
        if (!finite(p)) return planes;
        mn.setMin(p);
        mx.setMax(p);
        coords.insert(coords.end(), {p.x(), p.y(), p.z()});
    }
    btConvexHullComputer hull;
    hull.compute(coords.data(), static_cast<int>(3 * sizeof(float)), count, 0, 0);
    const int faces = hull.faces.size();
    const int verts = hull.vertices.size();
    if (faces < 4 || verts < 4) return planes;
    // A face thinner than this across the hull means the hull is flat.
    const btScalar thin = std::max(btScalar(1e-6), (mx - mn).length() * btScalar(1e-5));
    planes.reserve(static_cast<std::size_t>(faces));
    for (int f = 0; f < faces; ++f) {
        // Newell's normal of the face polygon (its edges run counter-clockwise seen from outside).
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = first;
        btVector3 n(0, 0, 0);
        int guard = 0;
        do {
            const btVector3& a = hull.vertices[e->getSourceVertex()];
            const btVector3& b = hull.vertices[e->getTargetVertex()];
            n += btVector3((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()),
                           (a.x() - b.x()) * (a.y() + b.y()));
            e = e->getNextEdgeOfFace();
        } while (e != first && ++guard < verts + 1);
        const btScalar len = n.length();
        if (!(len > 0) || !std::isfinite(len)) return {};  // a face without a direction: no planes to trust
        n /= len;
        btScalar offset = -BT_LARGE_FLOAT, low = BT_LARGE_FLOAT;
        for (int v = 0; v < verts; ++v) {
            const btScalar d = n.dot(hull.vertices[v]);
            offset = std::max(offset, d);
            low = std::min(low, d);
        }
        // The face lies on the far side along an outward normal; turned round when it lies on the near one.
        const btScalar own = n.dot(hull.vertices[first->getTargetVertex()]);
        if (own - low < offset - own) {
            n = -n;
            const btScalar far = -low;
            low = -offset;
            offset = far;
        }
        if (offset - low < thin) return {};
        bool known = false;
        for (const HullPlane& p : planes)
            if (p.normal.dot(n) > btScalar(1) - btScalar(1e-6) && std::fabs(p.offset - offset - margin) < thin) known = true;
        if (!known) planes.push_back({n, offset + margin});
    }
    if (planes.size() < 4) planes.clear();
    return planes;
}

bool rayHull(const std::vector<HullPlane>& planes, const btVector3& from, const btVector3& to, btScalar& fraction,
             btVector3& normal) {
    if (planes.empty() || !finite(from) || !finite(to)) return false;
    const btVector3 d = to - from;
    btScalar enter = -BT_LARGE_FLOAT, leave = 1;
    int entered = -1;
    bool inside = true;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const HullPlane& p = planes[i];
        const btScalar dist = p.normal.dot(from) - p.offset;
        const btScalar along = p.normal.dot(d);
        if (dist >= 0) inside = false;
        if (along == 0) {
            if (dist > 0) return false;  // beside the face and running along it
            continue;
        }
        const btScalar s = -dist / along;
        if (along < 0) {
            if (s > enter) {
                enter = s;
                entered = static_cast<int>(i);
            }
        } else {
            if (dist > 0) return false;  // outside this face and moving away
            leave = std::min(leave, s);
        }
        if (enter > leave) return false;
    }
    if (inside || entered < 0 || enter < 0) return false;
    fraction = enter;
    normal = planes[static_cast<std::size_t>(entered)].normal;
    return true;
}

bool hullContains(const std::vector<HullPlane>& planes, const btVector3& p) {
    if (planes.empty() || !finite(p)) return false;
    for (const HullPlane& h : planes)
        if (!(h.normal.dot(p) - h.offset < 0)) return false;
    return true;
}

}  // namespace engine::physics

namespace engine::physics {

namespace {

// Segment arithmetic in double: rays reach across the whole world, shapes may be small.
struct D3 {
    double v[3];
    double operator[](int i) const { return v[i]; }
};
D3 d3(const btVector3& p) { return {{p.x(), p.y(), p.z()}}; }
double dot(const D3& a, const D3& b) { return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2]; }
D3 sub(const D3& a, const D3& b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]}}; }
D3 along(const D3& p, const D3& d, double s) { return {{p.v[0] + s * d.v[0], p.v[1] + s * d.v[1], p.v[2] + s * d.v[2]}}; }

btVector3 unit(const D3& n) {
    const double len = std::sqrt(dot(n, n));
    if (!(len > 0)) return btVector3(0, 0, 0);
    return btVector3(static_cast<btScalar>(n.v[0] / len), static_cast<btScalar>(n.v[1] / len),
                     static_cast<btScalar>(n.v[2] / len));
}

// Where the segment p + s d (s in [0, 1]) enters a sphere of radius r centred on the origin; the
// start must not be inside. Infinity when it does not.
double sphereEntry(const D3& p, const D3& d, double r) {
    const double a = dot(d, d), b = dot(p, d), c = dot(p, p) - r * r;
    if (!(a > 0) || c < 0 || b >= 0) return INFINITY;  // no segment, inside, or moving away
    const double disc = b * b - a * c;
    if (disc < 0) return INFINITY;
    return c / (-b + std::sqrt(disc));  // the nearer root, without cancellation
}

}  // namespace

bool rayBox(const btVector3& half, const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal) {
    if (!finite(from) || !finite(to)) return false;
    const D3 p = d3(from), d = sub(d3(to), p);
    double enter = -INFINITY, leave = 1;
    int axis = -1;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const double h = half[i];
        if (!(std::fabs(p[i]) < h)) inside = false;
        if (d[i] == 0) {
            if (p[i] > h || p[i] < -h) return false;  // beside the slab and running along it
            continue;
        }
        double s0 = (-h - p[i]) / d[i], s1 = (h - p[i]) / d[i];
        if (s0 > s1) std::swap(s0, s1);
        if (s0 > enter) {
            enter = s0;
            axis = i;
        }
        leave = std::min(leave, s1);
        if (enter > leave) return false;
    }
    if (inside || axis < 0 || enter < 0) return false;
    fraction = static_cast<btScalar>(enter);
    normal = btVector3(0, 0, 0);
    normal[axis] = d[axis] > 0 ? btScalar(-1) : btScalar(1);
    return true;
}

bool raySphere(btScalar radius, const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal) {
    if (!finite(from) || !finite(to)) return false;
    const D3 p = d3(from), d = sub(d3(to), p);
    const double s = sphereEntry(p, d, radius);
    if (!(s <= 1)) return false;
    fraction = static_cast<btScalar>(s);
    normal = unit(along(p, d, s));
    return true;
}

bool rayCapsule(btScalar radius, btScalar halfHeight, int up, const btVector3& from, const btVector3& to,
                btScalar& fraction, btVector3& normal) {
    if (!finite(from) || !finite(to) || up < 0 || up > 2) return false;
    const D3 p = d3(from), d = sub(d3(to), p);
    const double r = radius, hh = halfHeight;
    // Strictly inside: nearer the axis segment than the radius.
    D3 off = p;
    off.v[up] -= std::clamp(p[up], -hh, hh);
    if (dot(off, off) < r * r) return false;
    double best = INFINITY;
    // The side: the infinite cylinder entered where the hit lies between the end spheres' centres.
    D3 pr = p, dr = d;
    pr.v[up] = 0;
    dr.v[up] = 0;
    const double s = sphereEntry(pr, dr, r);
    if (s <= 1 && std::fabs(p[up] + s * d[up]) <= hh) best = s;
    // The end spheres, on their outer halves.
    for (const double sign : {1.0, -1.0}) {
        D3 q = p;
        q.v[up] -= sign * hh;
        const double e = sphereEntry(q, d, r);
        if (e < best && (q[up] + e * d[up]) * sign >= 0) best = e;
    }
    if (!(best <= 1)) return false;
    D3 hit = along(p, d, best);
    hit.v[up] -= std::clamp(hit[up], -hh, hh);
    fraction = static_cast<btScalar>(best);
    normal = unit(hit);
    return true;
}

}  // namespace engine::physics
