/*
 * Bends arms and legs toward targets by analytic two-bone IK, run in lateUpdate() so it works on
 * the pose the animation left. For each hand and foot, lateUpdate() multiplies the solver and
 * effector weights and hands the result to reach(), which solves in world space and then blends in
 * local space. Weights enter through the codec, awake() and the setters, which clamp them to [0,
 * 1]; the fields are public, so direct writes skip that.
 */
#include "platform/packages/FullBodyIK.h"

#include <cmath>
#include <string>

#include "platform/core/TypeRegistry.h"

namespace engine {

namespace {

// NaN is tested first because every ordered comparison with it is false, so a clamp cannot be
// relied on to catch it.
float weight01(float w) { return std::isnan(w) ? 0.0f : math::clamp01(w); }

}  // namespace

void FieldCodec<IKEffector>::read(const nlohmann::json& j, IKEffector& e, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("an effector object, got " + describe(j));
    const std::string base = ctx.pointer;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Built from the saved base each time; appending to the current pointer would pile up
        // keys, as in "/bone/target".
        ctx.pointer = base + "/" + it.key();
        if (it.key() == "bone") FieldCodec<Ref<Transform>>::read(it.value(), e.bone, ctx);
        else if (it.key() == "target") FieldCodec<Ref<Transform>>::read(it.value(), e.target, ctx);
        else if (it.key() == "positionWeight") FieldCodec<float>::read(it.value(), e.positionWeight, ctx);
        else if (it.key() == "rotationWeight") FieldCodec<float>::read(it.value(), e.rotationWeight, ctx);
        else ctx.fail("bone, target, positionWeight or rotationWeight");
    }
    ctx.pointer = base;
    // Clamped after the loop, so a weight whose key was absent keeps its earlier value, also
    // brought into range.
    e.positionWeight = weight01(e.positionWeight);
    e.rotationWeight = weight01(e.rotationWeight);
}

// The references go through their own codec because they need the clone context; the weights are
// plain numbers.
void FieldCodec<IKEffector>::copy(const IKEffector& s, IKEffector& d, CloneContext& ctx) {
    FieldCodec<Ref<Transform>>::copy(s.bone, d.bone, ctx);
    FieldCodec<Ref<Transform>>::copy(s.target, d.target, ctx);
    d.positionWeight = s.positionWeight;
    d.rotationWeight = s.rotationWeight;
}

void FullBodyIK::setIKPositionWeight(float weight) { ikPositionWeight = weight01(weight); }

// Loading fills the registered field directly, past the setter; effector weights were already
// clamped by their codec.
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
    // Pointers to members let one static table serve every instance; the match is case-sensitive.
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
    // "rightHandEffector" (17 characters) loses 8 and becomes "rightHand". The strict comparison
    // leaves a bare "Effector" whole, and it then matches nothing.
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

void FullBodyIK::reach(Transform& end, const Vector3& target, float weight) {
    Transform* lower = end.parent();
    Transform* upper = lower ? lower->parent() : nullptr;
    // The negated test also turns away a NaN weight. Summing the coordinates checks all three at
    // once, since a NaN or infinity in one makes the sum non-finite.
    if (!upper || !(weight > 0) || !std::isfinite(target.x + target.y + target.z)) return;
    const Quaternion upperWas = upper->localRotation(), lowerWas = lower->localRotation();
    const Vector3 root = upper->position(), joint = lower->position(), tip = end.position();
    const float a = glm::length(joint - root), b = glm::length(tip - joint);
    // Bones this short would put a near-zero divisor in the cosine rule below and leave no
    // direction to normalize.
    if (a < 1e-4f || b < 1e-4f) return;
    // The elbow first: the bend that puts the tip at the target's distance from the root.
    Vector3 bendAxis = glm::cross(joint - root, tip - joint);
    // A straight limb has no bend plane, so the cross product vanishes and the upper bone's right
    // axis stands in.
    if (glm::length(bendAxis) < 1e-6f) bendAxis = upper->right();
    bendAxis = glm::normalize(bendAxis);
    // Keeps the triangle solvable and the elbow just short of straight or fully folded: bones of
    // 0.3 and 0.25 allow distances from 0.051 to 0.549.
    const float d = math::clamp(glm::length(target - root), std::fabs(a - b) + 1e-3f, a + b - 1e-3f);
    // Cosine rule for the angle inside the elbow: with both bones 0.3 and the target 0.3 away, the
    // cosine is 0.09 / 0.18 = 0.5, so 60 degrees.
    const float wantInner = std::acos(math::clamp((a * a + b * b - d * d) / (2 * a * b), -1.0f, 1.0f));
    const float nowInner = std::acos(
        math::clamp(glm::dot(glm::normalize(root - joint), glm::normalize(tip - joint)), -1.0f, 1.0f));
    // A positive turn about this axis closes the elbow, hence current minus wanted: a straight
    // limb (180) that needs 60 turns by 120 degrees. This moves the tip, so its position is read
    // again for the shoulder step.
    lower->setRotation(glm::angleAxis(nowInner - wantInner, bendAxis) * lower->rotation());
    // Then the shoulder: swing the whole limb so the tip points at the target.
    const Vector3 toTip = end.position() - root, toTarget = target - root;
    if (glm::length(toTip) > 1e-4f && glm::length(toTarget) > 1e-4f)
        upper->setRotation(math::fromToRotation(toTip, toTarget) * upper->rotation());
    const float w = math::clamp01(weight);
    if (w < 1) {
        // Blends joint angles from the saved pose, so at half weight the tip need not lie halfway
        // to the target.
        upper->setLocalRotation(math::slerp(upperWas, upper->localRotation(), w));
        lower->setLocalRotation(math::slerp(lowerWas, lower->localRotation(), w));
    }
}

void FullBodyIK::lateUpdate() {
    for (IKEffector* e : {&leftHandEffector, &rightHandEffector, &leftFootEffector, &rightFootEffector}) {
        Transform* bone = e->bone.get();
        Transform* target = e->target.get();
        if (bone && target) reach(*bone, target->position(), effectivePositionWeight(*e));
    }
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
