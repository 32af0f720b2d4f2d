#pragma once
// A physics puppet: a character made of rigid body parts (primitive colliders) joined by joints, pinned
// to an animated pose. In Animated mode the parts are kinematic and moved onto the pose; in Loose mode
// they are dynamic and the pin weight pulls them toward it (0 a free ragdoll, 1 held on the pose).
// The parts are named, or else every body under the root; the pose comes from the same-named
// transforms under an animated target, or from the parts' pose at start relative to the puppet's object.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/physics/RigidBody.h"

namespace engine {

class Animator;

class RagdollPuppet : public Behaviour {
public:
    enum class Mode { Animated, Loose };

    Ref<Transform> root;                 // where the parts are found; none: this object
    std::vector<std::string> partNames;  // empty: every rigid body under the root
    Ref<Transform> target;               // the animated figure giving the pose
    float pinWeight = 1;                 // [0, 1]
    Mode mode = Mode::Loose;
    // Parts without a joint get a configurable joint to their nearest part above, its turns limited.
    bool addJoints = true;
    float jointLimit = 45;  // degrees

    // Kept in [0, 1]; a NaN reads as 0.
    void setPinWeight(float w);
    float getPinWeight() const { return pinWeight; }
    void setMode(Mode m);
    Mode getMode() const { return mode; }
    // Loose mode at pin weight 0 (the usual fall).
    void goLoose() { setMode(Mode::Loose), setPinWeight(0); }

    // The parts, in hierarchy order (found at awake); a part destroyed since reads as null.
    const std::vector<Ref<RigidBody>>& parts() const { return parts_; }
    RigidBody* part(std::string_view name) const;
    // Where a part is meant to be now: its target transform, or its start pose carried by this object.
    Vector3 targetPosition(std::size_t index) const;
    Quaternion targetRotation(std::size_t index) const;
    // The Animator of the target (on it or below it), or nullptr.
    Animator* targetAnimator() const;

    void awake() override;
    void fixedUpdate() override;

private:
    void collectParts();
    void applyMode();
    std::vector<Ref<RigidBody>> parts_;
    std::vector<Ref<Transform>> targets_;   // per part; none: use the start pose
    std::vector<Vector3> startPositions_;   // per part, in this object's space
    std::vector<Quaternion> startRotations_;
};

// The registration block of RagdollPuppet; listed in registerPlatformTypes.
void registerRagdollPuppetTypes();

}  // namespace engine
