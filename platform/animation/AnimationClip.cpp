/*
 * Builds clips from JSON and turns a time into transform values. load() goes through the resource
 * cache and hands the parsed text to fromJson(), which reads the object's own curves, then the
 * bone curves, then settles the length. The readers reject keys that are out of order, and
 * evaluate() relies on that order for its binary search. sample() covers just the clip's own
 * curves; bone curves are looked up through bone().
 */
#include "platform/animation/AnimationClip.h"

#include <algorithm>

#include "platform/animation/AnimationJson.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

using nlohmann::json;

namespace engine {

using namespace animation_detail;

// Keys at 0 and 2 seconds with values 0 and 10 give 2.5 at time 0.5: hi is the key at 2, lo the
// one before it, and f is 0.25. The two early returns ensure that hi has a key before it and is
// not the end. A NaN time fails the first comparison and yields the first value.
Vector3 AnimationClip::evaluate(const std::vector<ClipKeyframe>& curve, float time) {
    if (curve.empty()) return Vector3(0);
    if (!(time > curve.front().time)) return curve.front().value;
    if (time >= curve.back().time) return curve.back().value;
    auto hi = std::upper_bound(curve.begin(), curve.end(), time,
                               [](float t, const ClipKeyframe& k) { return t < k.time; });
    auto lo = hi - 1;
    float span = hi->time - lo->time;
    float f = span > 0 ? (time - lo->time) / span : 1.0f;
    return lo->value + (hi->value - lo->value) * f;
}

void AnimationClip::sample(Transform& t, float time) const {
    time = math::clamp(time, 0.0f, length);
    if (!position.empty()) t.setLocalPosition(evaluate(position, time));
    if (!rotation.empty()) t.setLocalEulerAngles(evaluate(rotation, time));
    if (!scale.empty()) t.setLocalScale(evaluate(scale, time));
}

const BoneCurves* AnimationClip::bone(std::string_view path) const {
    for (const auto& b : bones)
        if (b.path == path) return &b;
    return nullptr;
}

std::shared_ptr<AnimationClip> AnimationClip::make(std::string name, float length, bool loop) {
    auto c = std::make_shared<AnimationClip>();
    c->name = std::move(name);
    // Zero, negative and NaN lengths all become 1, because players divide by the length or take a
    // remainder by it.
    c->length = length > 0 ? length : 1;
    c->loop = loop;
    return c;
}

namespace {

void readCurve(const json& j, const char* key, std::vector<ClipKeyframe>& out, LoadContext& ctx) {
    auto it = j.find(key);
    if (it == j.end()) return;
    PointerScope p(ctx, key);
    if (!it->is_array()) ctx.fail("an array of keys {\"time\", \"value\"}, got " + describe(*it));
    out.clear();
    for (std::size_t i = 0; i < it->size(); ++i) {
        PointerScope pi(ctx, std::to_string(i));
        const json& k = (*it)[i];
        checkObjectKeys(k, {"time", "value"}, ctx);
        if (!k.contains("time") || !k.contains("value")) ctx.fail("a key with \"time\" and \"value\"");
        ClipKeyframe key;
        readNumber(k, "time", key.time, ctx);
        {
            PointerScope pv(ctx, "value");
            FieldCodec<Vector3>::read(k["value"], key.value, ctx);
        }
        // Compared after conversion to float, so two times that differ in the file but round to
        // the same float are rejected too.
        if (!out.empty() && !(key.time > out.back().time)) {
            PointerScope pt(ctx, "time");
            ctx.fail("a time after the previous key's, got " + describe(k["time"]));
        }
        out.push_back(key);
    }
}

void readBones(const json& j, std::vector<BoneCurves>& out, LoadContext& ctx) {
    auto it = j.find("bones");
    if (it == j.end()) return;
    PointerScope p(ctx, "bones");
    if (!it->is_object()) ctx.fail("an object of bone paths to curves, got " + describe(*it));
    // The JSON library's default object type iterates in key order, which puts the bones in path
    // order.
    for (const auto& [path, curves] : it->items()) {
        PointerScope pb(ctx, path);
        if (path.empty() || path.front() == '/' || path.back() == '/')
            ctx.fail("a bone path such as \"hips/spine\", got \"" + path + "\"");
        if (!curves.is_object()) ctx.fail("an object with \"position\", \"rotation\" or \"scale\", got " + describe(curves));
        checkObjectKeys(curves, {"position", "rotation", "scale"}, ctx);
        BoneCurves b;
        b.path = path;
        readCurve(curves, "position", b.position, ctx);
        readCurve(curves, "rotation", b.rotation, ctx);
        readCurve(curves, "scale", b.scale, ctx);
        out.push_back(std::move(b));
    }
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::fromJson(const json& j, LoadContext& ctx) {
    checkObjectKeys(j, {"name", "length", "loop", "position", "rotation", "scale", "bones"}, ctx);
    auto c = std::make_shared<AnimationClip>();
    readString(j, "name", c->name, ctx);
    readCurve(j, "position", c->position, ctx);
    readCurve(j, "rotation", c->rotation, ctx);
    readCurve(j, "scale", c->scale, ctx);
    readBones(j, c->bones, ctx);
    float last = 0;
    auto extend = [&last](const std::vector<ClipKeyframe>& curve) {
        if (!curve.empty()) last = std::max(last, curve.back().time);
    };
    for (auto* curve : {&c->position, &c->rotation, &c->scale}) extend(*curve);
    for (const auto& b : c->bones)
        for (auto* curve : {&b.position, &b.rotation, &b.scale}) extend(*curve);
    // The default length is the latest key among the object and bone curves: last keys at 0.5 and
    // 2 give 2. With no key above zero it is 1. This must come after the curves are read and
    // before an explicit "length", which replaces it.
    c->length = last > 0 ? last : 1;
    readNumber(j, "length", c->length, ctx, true);
    readBool(j, "loop", c->loop, ctx);
    return c;
}

std::shared_ptr<AnimationClip> AnimationClip::load(const std::string& path) {
    auto read = [&](const std::string& text, const std::string& file) {
        LoadContext ctx;
        ctx.file = file;
        auto c = fromJson(parseJson(text, ctx.file), ctx);
        // Just clips loaded by path get this fallback name; an inline clip without a name keeps an
        // empty one.
        if (c->name.empty()) c->name = Resources::baseName(path);
        return c;
    };
    return Resources::cachedJson<AnimationClip>(path, "animation clip", read);
}

// A path goes through the cache, while an inline object builds a new clip on each read.
void FieldCodec<std::shared_ptr<AnimationClip>>::read(const json& j, std::shared_ptr<AnimationClip>& v,
                                                      LoadContext& ctx) {
    if (j.is_null()) v.reset();
    else if (j.is_string()) v = AnimationClip::load(j.get<std::string>());
    else if (j.is_object()) v = AnimationClip::fromJson(j, ctx);
    else ctx.fail("a clip path, a clip object or null, got " + describe(j));
}

}  // namespace engine
