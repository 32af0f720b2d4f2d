/*
 * Samples polylines by distance travelled and Bezier curves by parameter, with components that
 * take their points from child objects. A path reads its children into the liner, which caches the
 * total length; sampling turns a fraction into a distance along that length and walks the segments
 * to it. The Bezier component stores its children's positions once and evaluates the curve from
 * them on each call. Both components guard their first read with a flag, so children changed later
 * are not picked up by init.
 */
#include "framework/motion/XLiner.h"

#include <algorithm>

#include "framework/helpers/UtilsScene.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

using namespace engine;

namespace {

// The engine's vector equality: squared distance below 1e-10.
bool samePoint(const Vector3& a, const Vector3& b) { return math::sqrMagnitude(a - b) < 1e-10f; }

}  // namespace

// XLiner

void XLiner::addPosition(const Vector3& pos, bool first) {
    if (first) {
        // A point closer than about 1e-5 to the one at that end is dropped and the cached length
        // stays as it was, so repeated calls add no zero-length segment there.
        if (!_lstPositions.empty() && samePoint(_lstPositions.front(), pos)) return;
        _lstPositions.insert(_lstPositions.begin(), pos);
    } else {
        if (!_lstPositions.empty() && samePoint(_lstPositions.back(), pos)) return;
        _lstPositions.push_back(pos);
    }
    recomputeLength();
}

void XLiner::recomputeLength() {
    float sum = 0;
    // The limit is fixed before anything is erased. Four points 3 apart give a limit of 7; the
    // running sums are 3, 6 and 9, so the fourth point is dropped.
    const std::size_t bound = _lstPositions.size() + 3;
    for (std::size_t i = 1; i < _lstPositions.size(); ++i) {
        sum += math::distance(_lstPositions[i], _lstPositions[i - 1]);
        if (useMaxLen && sum > static_cast<float>(bound)) {
            _lstPositions.erase(_lstPositions.begin() + static_cast<std::ptrdiff_t>(i), _lstPositions.end());
            break;
        }
    }
    _totalLength = sum;
}

Vector3 XLiner::getPosition(float t, const Vector3& defVal) const {
    if (_lstPositions.size() < 2) return defVal;
    if (t >= 1) return _lstPositions.back();
    // For points at x = 0, 1 and 4 the length is 4, so t = 0.5 asks for distance 2. The second
    // segment (s = 3, sum = 4) holds it, and (2 - 1) / 3 of the way along gives x = 2.
    const float target = _totalLength * t;
    float sum = 0;
    for (std::size_t i = 1; i < _lstPositions.size(); ++i) {
        const Vector3& a = _lstPositions[i - 1];
        const Vector3& b = _lstPositions[i];
        const float s = math::distance(a, b);
        sum += s;
        if (target <= sum) {
            // Coinciding points would otherwise divide by zero below.
            if (s == 0) return a;
            return a + (b - a) * ((target - (sum - s)) / s);
        }
    }
    return _lstPositions.back();
}

void XLiner::trimLeft(float val) {
    // With fewer than two points there is no segment to cut; the point (if any) stays as it is.
    if (_lstPositions.size() < 2) return;
    // Taken before the erase, since it needs the points that are about to go.
    const Vector3 cut = getPosition(val, math::zero);
    const float target = _totalLength * val;
    // Stays at the last index when no segment reaches past the target, as with val = 1; then every
    // point is erased and the cut point alone remains.
    std::size_t k = _lstPositions.size() - 1;
    float sum = 0;
    for (std::size_t i = 0; i + 1 < _lstPositions.size(); ++i) {
        sum += math::distance(_lstPositions[i + 1], _lstPositions[i]);
        // The strict comparison makes a cut that lands on a point replace that point instead of
        // doubling it. On x = 0, 1, 4, a val of 0.25 leaves 1, 4 and 0.5 leaves 2, 4.
        if (sum > target) {
            k = i;
            break;
        }
    }
    _lstPositions.erase(_lstPositions.begin(), _lstPositions.begin() + static_cast<std::ptrdiff_t>(k + 1));
    _lstPositions.insert(_lstPositions.begin(), cut);
}

// XLinePath

void XLinePath::init() {
    if (_initialized) return;
    _initialized = true;
    updateChildToLinePath();
}

void XLinePath::updateChildToLinePath() {
    _liner.clear();
    positions.clear();
    for (Transform* child : transform().children()) {
        const Vector3 p = useLocalPosition ? child->localPosition() : child->position();
        // The liner skips a child that coincides with the one before it, so indices here and in
        // the liner can differ.
        positions.push_back(p);
        _liner.addPosition(p);
    }
}

GameObject* XLinePath::addChild(const Vector3& pos, int layer) {
    Scene* scene = gameObject().scene();
    if (!scene) return nullptr;
    GameObject* child = scene->createObject("point", &transform());
    child->setLayer(layer);
    child->transform().setLocalPosition(pos);
    child->transform().setLocalScale(Vector3(0.1f));
    return child;
}

Vector3 XLinePath::closingPoint(const Vector3& first, const Vector3& last) {
    const Vector3 mid = (last + first) * 0.5f;
    float d = math::distance(last, first) * 0.5f;
    // Keeps the closing point at least 0.3 from the local origin. From (3, 4, 0) and (-3, 4, 0)
    // the midpoint (0, 4, 0) moves in by 3 to (0, 1, 0); with y = 3 the move is capped at 2.7 and
    // ends at (0, 0.3, 0).
    const float cap = math::magnitude(mid) - 0.3f;
    if (d > cap) d = cap;
    return mid + (-math::normalized(mid)) * d;
}

void XLinePath::createAllChildrenByPoints(const std::vector<Vector3>& points, int layer) {
    // The old children must be gone before the new ones are read back below. Three points then
    // give five children.
    UtilsScene::DestroyAllChildren(&transform(), true);
    if (!points.empty()) {
        for (const Vector3& p : points) addChild(p, layer);
        addChild(closingPoint(points.front(), points.back()), layer);
        addChild(points.front(), layer);
    }
    updateChildToLinePath();
    // Keeps a later start from reading the children a second time.
    _initialized = true;
}

void XLinePath::resetPath() {
    UtilsScene::DestroyAllChildren(&transform(), true);
    // The initialised flag is left alone, so a path already read takes new children only through
    // updateChildToLinePath or createAllChildrenByPoints.
    _liner.clear();
}

// XBezier

Vector3 XBezier::multiPointBezier(const std::vector<Vector3>& points, float t) {
    if (points.empty()) return math::zero;
    // De Casteljau: the same polynomial as the Bernstein sum, built from convex blends only.
    std::vector<glm::dvec3> work(points.begin(), points.end());
    const double u = t;
    // Each level blends neighbours in place, reading the right one before it is overwritten.
    // Values 0, 1, 4 at t = 0.5 become 0.5, 2.5 and then 1.5.
    for (std::size_t level = work.size() - 1; level > 0; --level)
        for (std::size_t i = 0; i < level; ++i) work[i] = work[i] * (1.0 - u) + work[i + 1] * u;
    return Vector3(work[0]);
}

void XBezier::createBezierPoints(const std::vector<Vector3>& anchorpoints, int pointsAmount,
                                 std::vector<Vector3>& points) {
    for (int i = 0; i <= pointsAmount; ++i) {
        const float t = pointsAmount == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(pointsAmount);
        const Vector3 p = multiPointBezier(anchorpoints, t);
        if (samePoint(p, math::zero)) Log::info("zero!");
        points.push_back(p);
    }
}

double XBezier::erxiangshi(int start, int end) {
    if (end < 0 || start < 0 || end > start) return 0;
    // Uses the symmetry of the coefficient to shorten the loop: C(5, 3) runs with k = 2, giving 4
    // / 1 = 4 and then 4 * 5 / 2 = 10.
    const int k = std::min(end, start - end);
    double c = 1;
    // C(n, k) = prod (n - k + j) / j: every partial product is itself a binomial coefficient.
    for (int j = 1; j <= k; ++j) c = c * static_cast<double>(start - k + j) / static_cast<double>(j);
    return c;
}

// XBezierPath

void XBezierPath::init() {
    if (_initialized) return;
    _initialized = true;
    positions.clear();
    // A copy of the child list, so the loops do not depend on it staying unchanged while children
    // are switched off.
    std::vector<Transform*> children = transform().children();
    for (Transform* child : children) positions.push_back(child->position());
    for (Transform* child : children) child->gameObject().setActive(false);
}

void registerXLinerTypes() {
    registerType<XLinePath>("XLinePath")
        .field("useLocalPosition", &XLinePath::useLocalPosition)
        .method("init", &XLinePath::init)
        .method("updateChildToLinePath", &XLinePath::updateChildToLinePath)
        .method("resetPath", &XLinePath::resetPath);
    registerType<XBezierPath>("XBezierPath").method("init", &XBezierPath::init);
}
