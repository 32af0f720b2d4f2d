#include "platform/packages/FullBodyIK.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/TypeRegistry.h"

namespace engine {

namespace {

float weight01(float w) { return std::isnan(w) ? 0.0f : math::clamp01(w); }

}  // namespace

void FieldCodec<IKEffector>::read(const nlohmann::json& j, IKEffector& e, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("an effector object, got " + describe(j));
    const std::string base = ctx.pointer;
    for (auto it = j.begin(); it != j.end(); ++it) {
        ctx.pointer = base + "/" + it.key();
        if (it.key() == "bone") FieldCodec<Ref<Transform>>::read(it.value(), e.bone, ctx);
        else if (it.key() == "target") FieldCodec<Ref<Transform>>::read(it.value(), e.target, ctx);
        else if (it.key() == "positionWeight") FieldCodec<float>::read(it.value(), e.positionWeight, ctx);
        else if (it.key() == "rotationWeight") FieldCodec<float>::read(it.value(), e.rotationWeight, ctx);
        else ctx.fail("bone, target, positionWeight or rotationWeight");
    }
    ctx.pointer = base;
    e.positionWeight = weight01(e.positionWeight);
    e.rotationWeight = weight01(e.rotationWeight);
}

void FieldCodec<IKEffector>::copy(const IKEffector& s, IKEffector& d, CloneContext& ctx) {
    FieldCodec<Ref<Transform>>::copy(s.bone, d.bone, ctx);
    FieldCodec<Ref<Transform>>::copy(s.target, d.target, ctx);
    d.positionWeight = s.positionWeight;
    d.rotationWeight = s.rotationWeight;
}

void FullBodyIK::setIKPositionWeight(float weight) { ikPositionWeight = weight01(weight); }

void FullBodyIK::awake() { setIKPositionWeight(ikPositionWeight); }

void FullBodyIK::setWeights(IKEffector& e, float positionWeight, float rotationWeight) {
    e.positionWeight = weight01(positionWeight);
    e.rotationWeight = weight01(rotationWeight);
}

IKEffector* FullBodyIK::effector(std::string_view name) {
    struct Entry {
        std::string_view name;
        IKEffector FullBodyIK::*member;
    };
    static const Entry kEntries[] = {
        {"body", &FullBodyIK::bodyEffector},
        {"leftHand", &FullBodyIK::leftHandEffector},
        {"rightHand", &FullBodyIK::rightHandEffector},
        {"leftFoot", &FullBodyIK::leftFootEffector},
        {"rightFoot", &FullBodyIK::rightFootEffector},
        {"leftShoulder", &FullBodyIK::leftShoulderEffector},
        {"rightShoulder", &FullBodyIK::rightShoulderEffector},
        {"leftThigh", &FullBodyIK::leftThighEffector},
        {"rightThigh", &FullBodyIK::rightThighEffector},
    };
    constexpr std::string_view suffix = "Effector";
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
        name = name.substr(0, name.size() - suffix.size());
    for (const Entry& e : kEntries)
        if (e.name == name) return &(this->*e.member);
    return nullptr;
}

float FullBodyIK::effectivePositionWeight(const IKEffector& e) const {
    if (!isActiveAndEnabled()) return 0;
    return ikPositionWeight * e.positionWeight;
}

void registerFullBodyIKTypes() {
    registerType<FullBodyIK>("FullBodyIK")
        .field("ikPositionWeight", &FullBodyIK::ikPositionWeight)
        .field("bodyEffector", &FullBodyIK::bodyEffector)
        .field("leftHandEffector", &FullBodyIK::leftHandEffector)
        .field("rightHandEffector", &FullBodyIK::rightHandEffector)
        .field("leftFootEffector", &FullBodyIK::leftFootEffector)
        .field("rightFootEffector", &FullBodyIK::rightFootEffector)
        .field("leftShoulderEffector", &FullBodyIK::leftShoulderEffector)
        .field("rightShoulderEffector", &FullBodyIK::rightShoulderEffector)
        .field("leftThighEffector", &FullBodyIK::leftThighEffector)
        .field("rightThighEffector", &FullBodyIK::rightThighEffector)
        .method("setIKPositionWeight", &FullBodyIK::setIKPositionWeight);
}

}  // namespace engine
