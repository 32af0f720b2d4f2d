/*
 * Measures a curve by arc length by flattening it into world-space points with a running distance
 * at each. Queries go through cache(), which rebuilds that polyline when its inputs differ from
 * the stored copy. evaluate turns a percent into a distance and finds its segment, project
 * searches the segments for the closest point, and both leave the final sample to sampleOnSegment.
 * Lengths are sums of straight pieces, so a curve's length depends on its sample rate.
 */
#include "platform/packages/Spline.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

namespace {

// Uniform Catmull-Rom between p1 and p2 at s in [0, 1].
Vector3 catmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float s) {
    // At s = 0 this gives exactly p1 and at s = 1 it gives p2, so neighbouring segments meet at
    // the control points; p0 and p3 only shape the tangents.
    float s2 = s * s, s3 = s2 * s;
    return 0.5f * ((2.0f * p1) + (p2 - p0) * s + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * s2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * s3);
}

// Infinities clamp to the nearer end; only NaN takes the fallback, since std::clamp would let it
// through.
double clampPercent(double p, double fallback) {
    if (std::isnan(p)) return fallback;
    return std::clamp(p, 0.0, 1.0);
}

}  // namespace

Vector3 Spline::fallbackForward() const { return transform().forward(); }

const Spline::Cache& Spline::cache() const {
    Cache& c = cache_;
    Matrix4x4 m = transform().localToWorldMatrix();
    // The points are public and can be edited in place, so they are compared by value on each
    // query. The matrix is part of the key because the cached points and distances are in world
    // space.
    if (c.valid && c.matrix == m && c.sourcePoints == points && c.type == type && c.closed == closed &&
        c.sampleRate == sampleRate)
        return c;
    c.valid = true;
    c.matrix = m;
    c.sourcePoints = points;
    c.type = type;
    c.closed = closed;
    c.sampleRate = sampleRate;
    c.world.clear();
    c.running.clear();

    const std::size_t n = points.size();
    std::vector<Vector3> local;
    if (n <= 1 || type == Type::Linear) {
        local = points;
        if (closed && n > 1) local.push_back(points.front());
    } else {
        const int pieces = std::max(1, sampleRate);
        const std::size_t segments = closed ? n : n - 1;
        auto at = [&](long i) -> const Vector3& {
            // Wraps the neighbours around the loop. The extra addition handles negative indices:
            // with 4 points, -1 % 4 is -1, which becomes 3. An open curve repeats its end points
            // instead.
            if (closed) return points[static_cast<std::size_t>(((i % static_cast<long>(n)) + static_cast<long>(n)) % static_cast<long>(n))];
            return points[static_cast<std::size_t>(std::clamp(i, 0L, static_cast<long>(n) - 1))];
        };
        for (std::size_t s = 0; s < segments; ++s) {
            long i = static_cast<long>(s);
            // Each segment leaves out its end point because the next one starts there; the last
            // point is added after the loop. Four open points at a sample rate of 10 give 3 * 10 +
            // 1 = 31 points.
            for (int k = 0; k < pieces; ++k)
                local.push_back(catmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), static_cast<float>(k) / pieces));
        }
        local.push_back(closed ? points.front() : points.back());
    }
    c.world.reserve(local.size());
    c.running.reserve(local.size());
    double run = 0;
    for (std::size_t i = 0; i < local.size(); ++i) {
        Vector3 w = Vector3(m * Vector4(local[i], 1.0f));
        if (i > 0) run += static_cast<double>(glm::length(w - c.world.back()));
        c.world.push_back(w);
        c.running.push_back(run);
    }
    return c;
}

double Spline::length() const {
    const Cache& c = cache();
    return c.running.empty() ? 0.0 : c.running.back();
}

// Needs at least one cached point, and segment + 1 must be a valid index unless the curve has no
// length. `along` is a distance from the segment's start, not a fraction.
SplineSample Spline::sampleOnSegment(std::size_t segment, double along) const {
    const Cache& c = cache();
    SplineSample s;
    const double total = c.running.back();
    if (c.world.size() == 1 || total <= 0) {
        s.position = c.world.front();
        s.forward = fallbackForward();
        s.percent = 0;
        return s;
    }
    // A piece of zero length has no direction of its own: borrow the nearest one that has.
    std::size_t dirSeg = segment;
    while (dirSeg > 0 && c.running[dirSeg + 1] - c.running[dirSeg] <= 0) --dirSeg;
    while (dirSeg + 2 < c.world.size() && c.running[dirSeg + 1] - c.running[dirSeg] <= 0) ++dirSeg;
    const Vector3 a = c.world[segment], b = c.world[segment + 1];
    const double segLen = c.running[segment + 1] - c.running[segment];
    const double t = segLen > 0 ? std::clamp(along / segLen, 0.0, 1.0) : 0.0;
    s.position = a + (b - a) * static_cast<float>(t);
    s.forward = math::normalized(c.world[dirSeg + 1] - c.world[dirSeg]);
    s.percent = std::clamp((c.running[segment] + t * segLen) / total, 0.0, 1.0);
    return s;
}

std::optional<SplineSample> Spline::evaluate(double percent) const {
    const Cache& c = cache();
    if (c.world.empty()) return std::nullopt;
    if (c.world.size() == 1) return sampleOnSegment(0, 0);
    const double total = c.running.back();
    const double d = clampPercent(percent, 0.0) * total;
    // Finds the last point at or before d, which steps over pieces of zero length. With running
    // distances 0, 2, 2, 5 and d = 2, the search stops at index 3 and gives segment 2 at distance
    // 0.
    auto it = std::upper_bound(c.running.begin(), c.running.end(), d);
    std::size_t seg = it == c.running.begin() ? 0 : static_cast<std::size_t>(it - c.running.begin()) - 1;
    // At the very end d equals the total and the search gives the last point, which starts no
    // segment; step back to the final one.
    seg = std::min(seg, c.world.size() - 2);
    return sampleOnSegment(seg, d - c.running[seg]);
}

std::optional<SplineSample> Spline::project(const Vector3& worldPoint, double from, double to) const {
    const Cache& c = cache();
    if (c.world.empty()) return std::nullopt;
    if (c.world.size() == 1) return sampleOnSegment(0, 0);
    from = clampPercent(from, 0.0);
    to = clampPercent(to, 1.0);
    if (from > to) std::swap(from, to);
    const double total = c.running.back();
    if (total <= 0) return sampleOnSegment(0, 0);
    const double lo = from * total, hi = to * total;
    double best = INFINITY;
    std::size_t bestSeg = 0;
    double bestAlong = 0;
    for (std::size_t i = 0; i + 1 < c.world.size(); ++i) {
        const double s0 = c.running[i], s1 = c.running[i + 1];
        if (s1 < lo || s0 > hi) continue;
        const double segLen = s1 - s0;
        // Limits the search to the part of this segment inside the range. A segment from 2 to 6
        // with lo = 3 and hi = 10 allows distances 1 to 4 from its start.
        const double minAlong = std::max(0.0, lo - s0), maxAlong = std::min(segLen, hi - s0);
        double along = minAlong;
        if (segLen > 0) {
            const Vector3 ab = c.world[i + 1] - c.world[i];
            const double t = static_cast<double>(glm::dot(worldPoint - c.world[i], ab)) / (segLen * segLen);
            along = std::clamp(t * segLen, minAlong, maxAlong);
        }
        const Vector3 p = c.world[i] + (c.world[i + 1] - c.world[i]) * static_cast<float>(segLen > 0 ? along / segLen : 0.0);
        const double d2 = static_cast<double>(math::sqrMagnitude(p - worldPoint));
        // The strict comparison keeps the earliest segment when several are equally near, as where
        // a curve crosses itself.
        if (d2 < best) {
            best = d2;
            bestSeg = i;
            bestAlong = along;
        }
    }
    return sampleOnSegment(bestSeg, bestAlong);
}

void registerSplineTypes() {
    registerType<Spline>("Spline")
        // "type" names the component in scene files, so the kind of curve goes under this name.
        .enumField("splineType", &Spline::type, {"Linear", "CatmullRom"})
        .field("points", &Spline::points)
        .field("closed", &Spline::closed)
        .field("sampleRate", &Spline::sampleRate);
}

}  // namespace engine
