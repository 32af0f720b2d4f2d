#pragma once
// Objects driven by a Spline: a follower that moves its object along the spline at a speed while
// following is on, and a positioner that holds its object at one percent. Both work inside a clip range
// of the spline and can shift and scale their object with offset keys.
//
// Percents: the spline's own percent runs 0..1 over the whole spline (what Spline::evaluate and
// Spline::project take and give, and what result().percent reports). The clip range [clipFrom, clipTo]
// is a part of it; the positioner's `position`, the follower's `startPosition` and the keys' spans are
// percents of the clip range (0 = clipFrom, 1 = clipTo).
//
// Placing: the object's world position is the sample's position plus the weighted key offsets along
// the spline's right and up axes there; its rotation faces the sample's forward (flipped while a follower
// moves backward) when `applyRotation`; while it has offset keys, its local scale is the scale it had
// when first placed times the weighted key scales (without keys the scale is left alone). Right is world up x forward and up is forward x right; where the spline runs
// straight up or down, right is the spline object's own right axis.
//
// Typical use:
//   auto* f = truck->getComponent<engine::SplineFollower>();   // "spline", "followSpeed" from the scene
//   f->follow = false;
//   f->setPercent(road->project(start)->percent);            // jump to a point of the road
//   f->follow = true;                                          // drive; poll f->result().percent
//   auto* p = ball->getComponent<engine::SplinePositioner>();
//   p->spline = path; p->clipFrom = 0.4; p->offsetKeys = {{0, 1, {0, 2}, {4, 4, 1}, 1}}; p->place();
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/packages/Spline.h"

namespace engine {

// Over a span of the clip range, shifts the object sideways (x, along the spline's right) and up (y)
// and scales it; both count by the key's constant weight (0..1). Keys that overlap add their offsets
// and multiply their scales.
struct SplineOffsetKey {
    double from = 0, to = 1;  // span as clip-range percents; reversed spans are swapped
    Vector2 offset{0};
    Vector3 scale{1};
    float weight = 1;
};

template <>
struct FieldCodec<SplineOffsetKey> {
    // {"from": 0, "to": 1, "offset": [x, y], "scale": [x, y, z], "weight": 1}, every key optional.
    static void read(const nlohmann::json& j, SplineOffsetKey& k, LoadContext& ctx);
    static void copy(const SplineOffsetKey& s, SplineOffsetKey& d, CloneContext&) { d = s; }
};

// What the follower and the positioner share: the spline, the clip range, the keys and the placing.
class SplineTracer : public Behaviour {
public:
    Ref<Spline> spline;  // none: the Spline on this object
    double clipFrom = 0;  // kept in [0, 1] with clipFrom <= clipTo when used (NaN reads as the default)
    double clipTo = 1;
    std::vector<SplineOffsetKey> offsetKeys;
    bool applyRotation = true;

    // The spline in use: `spline`, else the one on this object; none without either.
    Spline* currentSpline() const;
    // The sample the object was last placed at (its percent is the spline's own); a default sample
    // before the first placing.
    const SplineSample& result() const { return result_; }
    // The clip range, cleaned: both in [0, 1], from <= to.
    double clipStart() const;
    double clipEnd() const;
    // Spline percent of a clip-range percent (clamped to [0, 1]), and back (0 for an empty range).
    double clipToSplinePercent(double clipPercent) const;
    double splineToClipPercent(double splinePercent) const;

protected:
    // Places the object at the spline percent; false (nothing moved) without a usable spline.
    bool placeAt(double splinePercent, bool backward = false);

private:
    SplineSample result_;
    bool haveBaseScale_ = false;
    Vector3 baseScale_{1};
};

// Moves its object along the spline at `followSpeed` world units per second while `follow` is on.
class SplineFollower : public SplineTracer {
public:
    enum class Direction { Forward, Backward };
    // At the end of the clip range: stop there (Clamp), jump to the other end (Loop), or turn (PingPong).
    enum class Wrap { Clamp, Loop, PingPong };

    bool follow = true;
    float followSpeed = 1;  // world units per second (negative, NaN or infinite reads as 0)
    Direction direction = Direction::Forward;
    Wrap wrapMode = Wrap::Clamp;
    double startPosition = 0;  // clip-range percent the follower starts at
    // Called when the follower reaches the end of the clip range it moves toward (each lap or turn).
    std::function<void()> onEndReached;

    // The spline percent the follower is at (0..1 over the whole spline).
    double getPercent() const { return percent_; }
    // Jumps to a spline percent (clamped into the clip range) and places the object there at once.
    void setPercent(double splinePercent);
    // Jumps to a clip-range percent.
    void setClipPercent(double clipPercent) { setPercent(clipToSplinePercent(clipPercent)); }
    // Moves by `distance` world units in the current direction (what update does with speed x dt).
    void move(double distance);

    void start() override;
    void update() override;

private:
    double percent_ = 0;
    bool placed_ = false;
};

// Holds its object at `position` (a clip-range percent) of the spline, placed before its first frame,
// every frame after and whenever `place` is called.
class SplinePositioner : public SplineTracer {
public:
    double position = 0;

    // Places the object now; false without a usable spline.
    bool place() { return placeAt(clipToSplinePercent(position)); }
    void setPosition(double clipPercent) {
        position = clipPercent;
        place();
    }

    void start() override { place(); }
    void lateUpdate() override { place(); }
};

// Registers SplineTracer, SplineFollower and SplinePositioner; listed in registerPlatformTypes.
void registerSplineFollowerTypes();

}  // namespace engine
