#pragma once
// Paths and curves: a polyline sampled by arc length (XLiner), a path component whose children are its
// points (XLinePath), and Bezier curves of any number of control points (XBezier, XBezierPath).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {
class GameObject;
}

// An ordered list of points with its total length cached by addPosition; gives the point at a fraction
// of that length and cuts off its front.
class XLiner {
public:
    // With the flag set, addPosition stops summing at the first point where the running length exceeds
    // (number of points + 3) and drops that point and every point after it.
    bool useMaxLen = false;
    // Summed segment lengths as computed by the last addPosition; clear and trimLeft leave it as it was,
    // so fractions taken against it stay valid until the next addPosition.
    float _totalLength = 0;
    std::vector<engine::Vector3> _lstPositions;

    // Appends `pos` (or puts it at the front with `first`) unless it equals the point at that end, then
    // recomputes the total length.
    void addPosition(const engine::Vector3& pos, bool first = false);
    // The point at fraction t of the cached length; `defVal` with fewer than two points; the last point
    // for t >= 1 or when the points are shorter than the cached length.
    engine::Vector3 getPosition(float t, const engine::Vector3& defVal) const;
    float getTotoalLength() const { return _totalLength; }
    // Cuts off the front up to fraction `val`: the cut point becomes the first point. Does nothing to a
    // path of fewer than two points.
    void trimLeft(float val);
    // Removes every point (the cached length stays).
    void clear() { _lstPositions.clear(); }

    int count() const { return static_cast<int>(_lstPositions.size()); }
    const std::vector<engine::Vector3>& points() const { return _lstPositions; }

private:
    void recomputeLength();
};

// A path whose points are its child objects, read once before the first frame (or at the first init).
class XLinePath : public engine::Behaviour {
public:
    // Read the children's local positions instead of their world positions.
    bool useLocalPosition = false;
    XLiner _liner;
    // The children's positions as last read, every child in order (duplicates included).
    std::vector<engine::Vector3> positions;
    bool _initialized = false;

    void start() override { init(); }

    // Reads the children into the path on the first call; later calls do nothing.
    void init();
    // Clears the liner and `positions`, then reads every child in order.
    void updateChildToLinePath();
    // A new empty child at local position `pos` on `layer`, with local scale 0.1.
    engine::GameObject* addChild(const engine::Vector3& pos, int layer);
    // Rebuilds the children as a closed loop through `points`: one child per point, a closing child at the
    // midpoint of the last and first points pulled toward the local origin, and the first point again.
    void createAllChildrenByPoints(const std::vector<engine::Vector3>& points, int layer = 0);
    // Destroys every child at once and clears the liner (`positions` keeps its content).
    void resetPath();
    float getTotalLength() const { return _liner.getTotoalLength(); }
    engine::Vector3 calculatePosition(float t, const engine::Vector3& defaltValue = engine::math::zero) const {
        return _liner.getPosition(t, defaltValue);
    }

    // The closing point of a loop from `first` back to `last` (see createAllChildrenByPoints).
    static engine::Vector3 closingPoint(const engine::Vector3& first, const engine::Vector3& last);
};

// Bernstein Bezier curves of any number of control points.
class XBezier {
public:
    // The curve of all control points at parameter t (the origin without points). Evaluated by repeated
    // interpolation in double precision, so long control lists neither overflow nor lose their terms.
    static engine::Vector3 multiPointBezier(const std::vector<engine::Vector3>& points, float t);
    // Appends the curve sampled at t = i / pointsAmount for i = 0 .. pointsAmount (one sample at t = 0
    // when pointsAmount is 0, none when it is negative). A sample at the origin logs "zero!" and is kept.
    static void createBezierPoints(const std::vector<engine::Vector3>& anchorpoints, int pointsAmount,
                                   std::vector<engine::Vector3>& points);
    // The binomial coefficient C(start, end); 0 when end is outside [0, start].
    static double erxiangshi(int start, int end);
};

// A Bezier curve whose control points are its child objects (read once, then hidden).
class XBezierPath : public engine::Behaviour {
public:
    std::vector<engine::Vector3> positions;
    bool _initialized = false;

    void start() override { init(); }
    // Stores the children's world positions and hides the children, on the first call only.
    void init();
    engine::Vector3 calculatePosition(float t) const { return XBezier::multiPointBezier(positions, t); }
};

// Registers XLinePath and XBezierPath.
// Registers the component types of this header; listed in registerFrameworkTypes.
void registerXLinerTypes();
