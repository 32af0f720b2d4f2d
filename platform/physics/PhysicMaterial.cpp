/*
 * Reads physics materials from JSON and combines the values of two touching surfaces. load goes
 * through the resource cache and hands the text to parse, which fills a material key by key,
 * rejects unknown keys and then forces the numbers into range. combine works on plain values and
 * rules, so it needs no material object.
 */
#include "platform/physics/PhysicMaterial.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/assets/Resources.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Log.h"

namespace engine {

float PhysicMaterial::combine(float a, PhysicMaterialCombine ca, float b, PhysicMaterialCombine cb) {
    // The rule with the higher enum value decides, so swapping the surfaces changes nothing. With
    // 0.6 under Average and 0.5 under Multiply, Multiply wins and gives 0.3.
    switch (std::max(ca, cb)) {
        case PhysicMaterialCombine::Minimum: return std::min(a, b);
        case PhysicMaterialCombine::Multiply: return a * b;
        case PhysicMaterialCombine::Maximum: return std::max(a, b);
        case PhysicMaterialCombine::Average:
        default: return (a + b) * 0.5f;
    }
}

std::shared_ptr<PhysicMaterial> PhysicMaterial::parse(const std::string& text, const std::string& file) {
    LoadContext ctx;
    ctx.file = file;
    nlohmann::json j = parseJsonDocument(text, file);
    if (!j.is_object()) ctx.fail("a physics material object, got " + describe(j));
    auto m = std::make_shared<PhysicMaterial>();
    // Must stay in the enum's order, since the index found here is cast straight to
    // PhysicMaterialCombine.
    const std::vector<std::string> combines{"Average", "Minimum", "Multiply", "Maximum"};
    auto readCombine = [&](const nlohmann::json& v) {
        int c = readEnum(v, combines, ctx);
        // Checked before the cast, so a number such as 7 is reported instead of becoming a rule
        // that does not exist.
        if (c < 0 || c > 3) ctx.fail("a combine rule 0..3 or one of Average, Minimum, Multiply, Maximum, got " + describe(v));
        return static_cast<PhysicMaterialCombine>(c);
    };
    // Keys that are absent leave the defaults of a new material, so an empty object is a valid
    // file.
    for (auto& [k, v] : j.items()) {
        ctx.pointer = "/" + k;
        if (k == "name") FieldCodec<std::string>::read(v, m->name, ctx);
        else if (k == "dynamicFriction") FieldCodec<float>::read(v, m->dynamicFriction, ctx);
        else if (k == "staticFriction") FieldCodec<float>::read(v, m->staticFriction, ctx);
        else if (k == "bounciness") FieldCodec<float>::read(v, m->bounciness, ctx);
        else if (k == "frictionCombine") m->frictionCombine = readCombine(v);
        else if (k == "bounceCombine") m->bounceCombine = readCombine(v);
        else
            ctx.fail("a material key (name, dynamicFriction, staticFriction, bounciness, frictionCombine, "
                     "bounceCombine), got \"" + k + "\"");
    }
    // Out-of-range numbers are corrected silently rather than reported: a friction of -0.2 becomes
    // 0 and a bounciness of 1.5 becomes 1. Friction has no upper bound.
    m->dynamicFriction = std::max(0.0f, m->dynamicFriction);
    m->staticFriction = std::max(0.0f, m->staticFriction);
    m->bounciness = std::clamp(m->bounciness, 0.0f, 1.0f);
    return m;
}

std::shared_ptr<PhysicMaterial> PhysicMaterial::load(const std::string& path) {
    auto read = [&](const std::string& text, const std::string& file) {
        auto m = parse(text, file);
        // A file without a name, or with an empty one, takes the base name of its resource path.
        if (m->name.empty()) m->name = Resources::baseName(path);
        return m;
    };
    return Resources::cachedJson<PhysicMaterial>(path, "physics material", read);
}

}  // namespace engine
