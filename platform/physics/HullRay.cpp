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
