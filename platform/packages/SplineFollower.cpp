/*
 * Places an object on a spline and moves it along. Positions are held as percents of the whole
 * spline, while offset keys are read in percents of the clip range, a window cut out of it.
 * setPercent and move settle percent_ and then call placeAt, which samples the spline and writes
 * the transform. placed_ records whether that worked, so update can keep trying the start position
 * until a spline with points is available.
 */
#include "platform/packages/SplineFollower.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

namespace {

// Infinities take the fallback as NaN does, rather than clamping to an end.
double clean01(double v, double fallback) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : fallback; }

}  // namespace

void FieldCodec<SplineOffsetKey>::read(const nlohmann::json& j, SplineOffsetKey& k, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("an offset key object, got " + describe(j));
    const std::string base = ctx.pointer;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Rebuilt from base for each key so that an error names the exact value, such as
        // "/offsetKeys/0/weight". Keys that are absent leave their members as they were.
        ctx.pointer = base + "/" + it.key();
        if (it.key() == "from") FieldCodec<double>::read(it.value(), k.from, ctx);
        else if (it.key() == "to") FieldCodec<double>::read(it.value(), k.to, ctx);
        else if (it.key() == "offset") FieldCodec<Vector2>::read(it.value(), k.offset, ctx);
        else if (it.key() == "scale") FieldCodec<Vector3>::read(it.value(), k.scale, ctx);
        else if (it.key() == "weight") FieldCodec<float>::read(it.value(), k.weight, ctx);
        else ctx.fail("from, to, offset, scale or weight");
    }
    ctx.pointer = base;
}

// An assigned spline wins; otherwise the one on this object is looked up on each call.
Spline* SplineTracer::currentSpline() const {
    if (Spline* s = spline.get()) return s;
    return const_cast<SplineTracer*>(this)->getComponent<Spline>();
}

// Ordering the two ends here lets callers rely on clipStart() <= clipEnd() even when the fields
// are reversed.
double SplineTracer::clipStart() const { return std::min(clean01(clipFrom, 0.0), clean01(clipTo, 1.0)); }
double SplineTracer::clipEnd() const { return std::max(clean01(clipFrom, 0.0), clean01(clipTo, 1.0)); }

// With a clip range of 0.2 to 0.6, a clip percent of 0.5 is spline percent 0.4;
// splineToClipPercent maps it back.
double SplineTracer::clipToSplinePercent(double clipPercent) const {
    const double a = clipStart(), b = clipEnd();
    return a + (b - a) * clean01(clipPercent, 0.0);
}

double SplineTracer::splineToClipPercent(double splinePercent) const {
    const double a = clipStart(), b = clipEnd();
    if (b - a <= 0) return 0;
    return std::clamp((clean01(splinePercent, a) - a) / (b - a), 0.0, 1.0);
}

bool SplineTracer::placeAt(double splinePercent, bool backward) {
    Spline* s = currentSpline();
    if (!s) return false;
    auto sample = s->evaluate(splinePercent);
    if (!sample) return false;
    result_ = *sample;

    Transform& t = transform();
    // Taken once, at the first successful placement. Reading the scale again later would multiply
    // the keys' scale onto itself with every placement.
    if (!haveBaseScale_) {
        baseScale_ = t.localScale();
        haveBaseScale_ = true;
    }
    const double clipPercent = splineToClipPercent(sample->percent);
    Vector2 offset{0};
    Vector3 scale{1};
    for (const SplineOffsetKey& k : offsetKeys) {
        const double lo = std::min(k.from, k.to), hi = std::max(k.from, k.to);
        if (!(clipPercent >= lo && clipPercent <= hi)) continue;
        const float w = std::isfinite(k.weight) ? math::clamp01(k.weight) : 0.0f;
        offset += k.offset * w;
        // Overlapping keys add their offsets but multiply their scales, each faded from 1 by its
        // weight: two keys of scale 3 at weight 0.5 give 2 * 2 = 4.
        scale *= Vector3(1) + (k.scale - Vector3(1)) * w;
    }

    const Vector3 forward = sample->forward;
    Vector3 right = glm::cross(math::up, forward);
    // On a vertical stretch the cross product with world up vanishes, so the spline object's right
    // axis stands in.
    if (math::sqrMagnitude(right) < 1e-12f) right = s->transform().right();
    right = math::normalized(right);
    const Vector3 up = math::normalized(glm::cross(forward, right));
    t.setPosition(sample->position + right * offset.x + up * offset.y);
    // Only the facing flips when travelling backward; right and up still come from the curve's
    // direction, so an offset stays on the same side.
    if (applyRotation && math::sqrMagnitude(forward) > 0) t.setRotation(math::lookRotation(backward ? -forward : forward, up));
    // Without keys the scale is left to others (tweens, the game).
    if (!offsetKeys.empty()) t.setLocalScale(baseScale_ * scale);
    return true;
}

void SplineFollower::setPercent(double splinePercent) {
    percent_ = std::clamp(clean01(splinePercent, clipStart()), clipStart(), clipEnd());
    placed_ = placeAt(percent_, direction == Direction::Backward);
}

void SplineFollower::move(double distance) {
    Spline* s = currentSpline();
    const double length = s ? s->length() : 0.0;
    const double a = clipStart(), b = clipEnd();
    if (!std::isfinite(distance) || length <= 0 || b - a <= 0) return;
    // Steps of the clip range each time the end is reached, so a long step wraps or turns correctly.
    double step = distance / length;
    // The clip range may have changed since the last move; without this, room could be negative.
    percent_ = std::clamp(percent_, a, b);
    const Ref<SplineFollower> self(this);
    // At most 64 ends are handled per call, which bounds the work of a huge step on a short clip
    // range; any distance left is dropped. Looping over 0 to 1 from 0.9 with a step of 0.3 uses
    // 0.1 to reach the end, restarts at 0 and stops at 0.2.
    for (int guard = 0; step > 0 && guard < 64; ++guard) {
        const bool forward = direction == Direction::Forward;
        const double room = forward ? b - percent_ : percent_ - a;
        // Already standing at the end it stops at: nothing happens, and nothing is reported again.
        if (wrapMode == Wrap::Clamp && room <= 0) break;
        // A step that lands exactly on the end counts as reaching it, so the wrap and the callback
        // happen now rather than in the next call.
        if (step < room) {
            percent_ += forward ? step : -step;
            break;
        }
        step -= room;
        percent_ = forward ? b : a;
        if (wrapMode == Wrap::Loop) percent_ = forward ? a : b;
        else if (wrapMode == Wrap::PingPong) direction = forward ? Direction::Backward : Direction::Forward;
        if (onEndReached) {
            onEndReached();
            if (!self || gameObject().destroying()) return;  // the callback may remove the follower
        }
        if (wrapMode == Wrap::Clamp) break;
    }
    placed_ = placeAt(percent_, direction == Direction::Backward);
}

void SplineFollower::start() {
    // A placement made before start is kept.
    if (!placed_) setClipPercent(startPosition);
}

void SplineFollower::update() {
    if (!placed_) setClipPercent(startPosition);
    if (!follow) return;
    // A negative speed counts as standing still; travelling the other way is up to direction.
    const float speed = std::isfinite(followSpeed) && followSpeed > 0 ? followSpeed : 0.0f;
    if (speed > 0) move(static_cast<double>(speed) * static_cast<double>(Time::deltaTime()));
}

void registerSplineFollowerTypes() {
    registerType<SplineTracer>("SplineTracer")
        .field("spline", &SplineTracer::spline)
        .field("clipFrom", &SplineTracer::clipFrom)
        .field("clipTo", &SplineTracer::clipTo)
        .field("offsetKeys", &SplineTracer::offsetKeys)
        .field("applyRotation", &SplineTracer::applyRotation);
    registerType<SplineFollower>("SplineFollower")
        .base<SplineTracer>()
        .field("follow", &SplineFollower::follow)
        .field("followSpeed", &SplineFollower::followSpeed)
        .enumField("direction", &SplineFollower::direction, {"Forward", "Backward"})
        .enumField("wrapMode", &SplineFollower::wrapMode, {"Clamp", "Loop", "PingPong"})
        .field("startPosition", &SplineFollower::startPosition);
    registerType<SplinePositioner>("SplinePositioner")
        .base<SplineTracer>()
        .field("position", &SplinePositioner::position);
}

}  // namespace engine
