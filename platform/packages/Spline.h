#pragma once
// A spline through control points in its object's space, measured by arc length: a percent of 0 is
// the first point and 1 the last. Gives the sample at a percent and the nearest sample to a point.
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

// A point of a spline: where it is, the unit direction of travel there, and how far along it lies.
struct SplineSample {
    Vector3 position{0};
    Vector3 forward{0, 0, 1};
    double percent = 0;
};

class Spline : public Behaviour {
public:
    enum class Type { Linear, CatmullRom };

    // Linear joins the points with straight lines; CatmullRom passes a smooth curve through them
    // ("splineType" in scene files).
    Type type = Type::CatmullRom;
    // Control points in the object's local space.
    std::vector<Vector3> points;
    // Joins the last point back to the first.
    bool closed = false;
    // Straight pieces per curve segment (at least 1; Linear always uses 1).
    int sampleRate = 10;

    // Length in world units (0 with fewer than two points).
    double length() const;
    // The sample at `percent` (clamped to [0, 1]; NaN reads as 0). None without points.
    std::optional<SplineSample> evaluate(double percent) const;
    // The sample nearest to a world point, searched between percents `from` and `to` (clamped to [0, 1],
    // swapped when reversed). None without points.
    std::optional<SplineSample> project(const Vector3& worldPoint, double from = 0, double to = 1) const;

private:
    // The curve as world points with their running arc length, rebuilt when the points, settings or
    // the object's pose change.
    struct Cache {
        std::vector<Vector3> sourcePoints;
        Matrix4x4 matrix{0.0f};
        Type type = Type::Linear;
        bool closed = false;
        int sampleRate = 0;
        bool valid = false;
        std::vector<Vector3> world;
        std::vector<double> running;
    };
    const Cache& cache() const;
    SplineSample sampleOnSegment(std::size_t segment, double along) const;
    Vector3 fallbackForward() const;
    mutable Cache cache_;
};

// Registers Spline; listed in registerPlatformTypes.
void registerSplineTypes();

}  // namespace engine
