/*
 * Turns lists of points into camera-facing geometry. Both collect methods gather world-space
 * points, work out a width and colour for each, let buildStrip make the vertices and indices, and
 * hand those to the DrawCollector. A line blends by distance along its points; a trail blends by
 * the age of points that lateUpdate records and expires. The strip depends on the camera, so it is
 * rebuilt on each collect.
 */
#include "platform/render/LineRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/RenderFrame.h"

namespace engine {

// Built on the first call and shared from then on, so changing it affects every line and trail
// without a material of its own.
std::shared_ptr<Material> defaultLineMaterial() {
    static std::shared_ptr<Material> m = [] {
        auto d = std::make_shared<Material>("particles/unlit");
        d->name = "Default-Line";
        return d;
    }();
    return m;
}

// Appends to verts and tris without clearing them. widths and colors must not be empty; when
// shorter than pts, their last entry serves the remaining points.
void buildStrip(const std::vector<Vector3>& pts, const std::vector<float>& widths, const std::vector<Color>& colors,
                bool loop, const CameraView& view, std::vector<RenderVertex>& verts, std::vector<std::uint32_t>& tris) {
    const std::size_t n = pts.size();
    if (n < 2) return;
    // A loop visits its first point again as an extra vertex pair, so u reaches 1 at the seam
    // instead of running back to 0. Four points then give five pairs and four quads.
    const std::size_t count = loop ? n + 1 : n;
    std::vector<float> along(count, 0.0f);
    for (std::size_t i = 1; i < count; ++i) along[i] = along[i - 1] + math::distance(pts[i % n], pts[i - 1]);
    // When all points coincide the length is 0; dividing by 1 instead keeps u at 0.
    const float total = along.back() > 0 ? along.back() : 1.0f;
    // Indices count from the vertices already in the list, so several strips can share one buffer.
    const auto base = static_cast<std::uint32_t>(verts.size());
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t i = k % n;
        Vector3 prev, next;
        if (loop) {
            prev = pts[(i + n - 1) % n];
            next = pts[(i + 1) % n];
        } else {
            prev = pts[i > 0 ? i - 1 : i];
            // At the ends of an open line the point stands in for its missing neighbour, so the
            // tangent follows the single adjoining segment.
            next = pts[i + 1 < n ? i + 1 : i];
        }
        Vector3 tangent = math::normalized(next - prev);
        // Orthographic view rays are parallel, so one direction fits all points; in perspective it
        // differs per point.
        Vector3 toEye = view.orthographic ? -view.forward : math::normalized(view.position - pts[i]);
        Vector3 side = math::normalized(glm::cross(tangent, toEye));
        // A usable side has length 1. When the line runs straight at the eye the cross product
        // gives no direction, and the camera's up keeps the strip from collapsing.
        if (glm::dot(side, side) < 0.5f) side = view.up;
        float w = widths[std::min(i, widths.size() - 1)] * 0.5f;
        Color c = colors[std::min(i, colors.size() - 1)];
        float u = along[k] / total;
        verts.push_back({pts[i] + side * w, -toEye, {u, 1}, c});
        verts.push_back({pts[i] - side * w, -toEye, {u, 0}, c});
    }
    for (std::uint32_t k = 0; k + 1 < count; ++k) {
        std::uint32_t a = base + 2 * k, b = a + 1, c = a + 2, d = a + 3;
        // Two triangles per segment with the same winding: from base 0 the first quad is 0, 2, 1
        // and 1, 2, 3.
        tris.insert(tris.end(), {a, c, b, b, c, d});
    }
}

void LineRenderer::setPositionCount(int n) { positions.resize(static_cast<std::size_t>(std::max(0, n)), Vector3(0)); }

void LineRenderer::setPosition(int index, const Vector3& p) {
    if (index >= 0 && index < positionCount()) positions[static_cast<std::size_t>(index)] = p;
}

Vector3 LineRenderer::getPosition(int index) const {
    if (index < 0 || index >= positionCount()) return Vector3(0);
    return positions[static_cast<std::size_t>(index)];
}

std::vector<Vector3> LineRenderer::worldPositions() const {
    if (useWorldSpace) return positions;
    std::vector<Vector3> out;
    out.reserve(positions.size());
    for (auto& p : positions) out.push_back(transform().transformPoint(p));
    return out;
}

math::Bounds LineRenderer::bounds() const {
    auto pts = worldPositions();
    if (pts.empty()) return Renderer::bounds();
    // Starts at the first point with no size, so the world origin is not pulled into the box.
    math::Bounds b(pts[0], Vector3(0));
    for (auto& p : pts) b.encapsulate(p);
    return b;
}

void LineRenderer::collect(DrawCollector& out, const CameraView& view) {
    auto pts = worldPositions();
    if (pts.size() < 2) return;
    std::vector<float> widths;
    std::vector<Color> colors;
    std::vector<float> along(pts.size(), 0.0f);
    for (std::size_t i = 1; i < pts.size(); ++i) along[i] = along[i - 1] + math::distance(pts[i], pts[i - 1]);
    float total = along.back() > 0 ? along.back() : 1.0f;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // Distance, not index, drives the blend: points at 0, 1 and 4 along the line get t of 0,
        // 0.25 and 1. Coinciding points fall back to the index. In a loop the closing segment
        // blends from the end values back to the start ones.
        float t = pts.size() > 1 && along.back() > 0 ? along[i] / total : static_cast<float>(i) / (pts.size() - 1);
        widths.push_back(math::lerp(startWidth, endWidth, t) * widthMultiplier);
        colors.push_back(math::lerp(startColor, endColor, t));
    }
    std::vector<RenderVertex> verts;
    std::vector<std::uint32_t> tris;
    buildStrip(pts, widths, colors, loop, view, verts, tris);
    auto mat = sharedMaterial();
    out.addGeometry(verts, tris, mat ? mat : defaultLineMaterial(), sortingOrder);
}

void TrailRenderer::start() {
    if (emitting) points_.push_back({transform().position(), Time::time()});
}

// Points are stored oldest first, so the loop can stop at the first one still alive.
void TrailRenderer::expire(float now) {
    while (!points_.empty() && now - points_.front().born > time) points_.pop_front();
}

void TrailRenderer::lateUpdate() {
    float now = Time::time();
    // Runs before the emitting check so that a trail which stopped emitting still fades away.
    expire(now);
    if (!emitting) return;
    Vector3 p = transform().position();
    if (points_.empty() || math::distance(points_.back().position, p) >= minVertexDistance) points_.push_back({p, now});
}

Vector3 TrailRenderer::getPosition(int index) const {
    if (index < 0 || index >= positionCount()) return Vector3(0);
    return points_[static_cast<std::size_t>(index)].position;
}

math::Bounds TrailRenderer::bounds() const {
    // Begins at the current position because collect adds it as the head of the strip.
    math::Bounds b(transform().position(), Vector3(0));
    for (auto& p : points_) b.encapsulate(p.position);
    return b;
}

void TrailRenderer::collect(DrawCollector& out, const CameraView& view) {
    float now = Time::time();
    std::vector<Vector3> pts;
    std::vector<float> ages;
    // Filters by age again rather than removing, so collect leaves the stored points unchanged.
    for (auto& p : points_)
        if (now - p.born <= time) {
            pts.push_back(p.position);
            ages.push_back(now - p.born);
        }
    if (emitting) {
        Vector3 head = transform().position();
        // The live position joins the strip to the object between recorded points. It is left out
        // when it practically equals the last point, which would add a segment without direction.
        if (pts.empty() || math::distance(pts.back(), head) > 1e-5f) {
            pts.push_back(head);
            ages.push_back(0);
        }
    }
    if (pts.size() < 2) return;
    std::vector<float> widths;
    std::vector<Color> colors;
    for (float age : ages) {
        // With a lifetime of 5, a point aged 2.5 gets t 0.5, half the width at the default widths.
        // The test avoids dividing by a zero lifetime.
        float t = time > 0 ? age / time : 1.0f;
        widths.push_back(math::lerp(startWidth, endWidth, t) * widthMultiplier);
        colors.push_back(math::lerp(startColor, endColor, t));
    }
    std::vector<RenderVertex> verts;
    std::vector<std::uint32_t> tris;
    buildStrip(pts, widths, colors, false, view, verts, tris);
    auto mat = sharedMaterial();
    out.addGeometry(verts, tris, mat ? mat : defaultLineMaterial(), sortingOrder);
}

void registerLineRendererTypes() {
    registerType<LineRenderer>("LineRenderer")
        .base<Renderer>()
        .field("positions", &LineRenderer::positions)
        .field("useWorldSpace", &LineRenderer::useWorldSpace)
        .field("loop", &LineRenderer::loop)
        .field("startWidth", &LineRenderer::startWidth)
        .field("endWidth", &LineRenderer::endWidth)
        .field("widthMultiplier", &LineRenderer::widthMultiplier)
        .field("startColor", &LineRenderer::startColor)
        .field("endColor", &LineRenderer::endColor);

    registerType<TrailRenderer>("TrailRenderer")
        .base<Renderer>()
        .field("time", &TrailRenderer::time)
        .field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .field("startWidth", &TrailRenderer::startWidth)
        .field("endWidth", &TrailRenderer::endWidth)
        .field("widthMultiplier", &TrailRenderer::widthMultiplier)
        .field("startColor", &TrailRenderer::startColor)
        .field("endColor", &TrailRenderer::endColor)
        .field("emitting", &TrailRenderer::emitting)
        .method("clear", &TrailRenderer::clear);
}

}  // namespace engine
