/*
 * Reads single values out of JSON objects for the animation loaders. Each keyed reader returns
 * early when its key is absent, so the caller's default stands. Otherwise it extends the error
 * position with the key, checks the JSON type, and only then writes the output.
 */
#include "platform/animation/AnimationJson.h"

#include <cmath>
#include <limits>

namespace engine::animation_detail {

nlohmann::json parseJson(const std::string& text, const std::string& file) { return parseJsonDocument(text, file); }

void readString(const nlohmann::json& j, const char* key, std::string& out, LoadContext& ctx) {
    auto it = j.find(key);
    if (it == j.end()) return;
    PointerScope p(ctx, key);
    if (!it->is_string()) ctx.fail("a string, got " + describe(*it));
    out = it->get<std::string>();
}

void readBool(const nlohmann::json& j, const char* key, bool& out, LoadContext& ctx) {
    auto it = j.find(key);
    if (it == j.end()) return;
    PointerScope p(ctx, key);
    if (!it->is_boolean()) ctx.fail("true or false, got " + describe(*it));
    out = it->get<bool>();
}

void readInt(const nlohmann::json& j, const char* key, int& out, LoadContext& ctx) {
    auto it = j.find(key);
    if (it == j.end()) return;
    PointerScope p(ctx, key);
    FieldCodec<int>::read(*it, out, ctx);
}

void readNumber(const nlohmann::json& j, const char* key, float& out, LoadContext& ctx, bool positive) {
    auto it = j.find(key);
    if (it == j.end()) return;
    PointerScope p(ctx, key);
    if (!it->is_number()) ctx.fail(std::string(positive ? "a positive number" : "a number") + ", got " + describe(*it));
    double v = it->get<double>();
    // The range is checked while the value is still a double, since converting one beyond float's
    // range is undefined behaviour. For example, 1e39 is rejected here.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        ctx.fail("a finite number, got " + describe(*it));
    if (positive && !(v > 0)) ctx.fail("a positive number, got " + describe(*it));
    out = static_cast<float>(v);
}

}  // namespace engine::animation_detail
