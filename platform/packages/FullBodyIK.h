#pragma once
// A full-body IK rig: the solver's position weight (0 = pure animation, 1 = full IK) and the position
// and rotation weights of its effectors, each reaching for a target. An effector whose `bone` is the end
// of a two-bone limb (a hand under its lower and upper arm) bends that limb toward its target after
// the animation has posed it; the other effectors are weights the games set and the tests read.
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {

// One end point of the rig: the bone it moves, the target it reaches for, and how strongly.
struct IKEffector {
    Ref<Transform> bone;
    Ref<Transform> target;
    float positionWeight = 0;  // [0, 1]
    float rotationWeight = 0;  // [0, 1]
};

template <>
struct FieldCodec<IKEffector> {
    // {"bone": path, "target": path, "positionWeight": w, "rotationWeight": w}, every key optional.
    static void read(const nlohmann::json& j, IKEffector& e, LoadContext& ctx);
    static void copy(const IKEffector& s, IKEffector& d, CloneContext& ctx);
};

// The rig component: one solver weight and nine effectors.
class FullBodyIK : public Behaviour {
public:
    float ikPositionWeight = 1;
    IKEffector bodyEffector;
    IKEffector leftHandEffector;
    IKEffector rightHandEffector;
    IKEffector leftFootEffector;
    IKEffector rightFootEffector;
    IKEffector leftShoulderEffector;
    IKEffector rightShoulderEffector;
    IKEffector leftThighEffector;
    IKEffector rightThighEffector;

    // The solver's position weight, kept in [0, 1] (a NaN reads as 0).
    void setIKPositionWeight(float weight);
    float getIKPositionWeight() const { return ikPositionWeight; }
    // Keeps weights read from a scene file in range.
    void awake() override;
    // Sets an effector's weights, each kept in [0, 1].
    static void setWeights(IKEffector& e, float positionWeight, float rotationWeight);
    // Effector by field name ("rightHandEffector") or short name ("rightHand"); nullptr when unknown.
    IKEffector* effector(std::string_view name);
    // How strongly the solve would pull an effector to its target: 0 while disabled, else the solver's
    // weight times the effector's position weight.
    float effectivePositionWeight(const IKEffector& e) const;

    // Reaches the limbs after the animator's update.
    void lateUpdate() override;
    // Turns the two bones above `end` so that `end` comes to `target` (its bend kept in the plane the
    // pose gives it), blended by `weight`; a target out of reach stretches the limb toward it.
    static void reach(Transform& end, const Vector3& target, float weight);
};

// Registers FullBodyIK; listed in registerPlatformTypes.
void registerFullBodyIKTypes();

}  // namespace engine
