#pragma once
// Joints tie a body (the one on the joint's object) to a connected body, or to the world when none is
// set. Anchors are in the local space of their object. The joint takes effect at the next step and is
// removed with its component.
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/RigidBody.h"

namespace engine {

namespace physics {
struct JointRec;
}
class PhysicsWorld;

enum class ConfigurableJointMotion { Locked, Limited, Free };

// A limit that can bounce; contactDistance starts enforcing it that far before it is reached.
struct SoftJointLimit {
    float limit = 0;
    float bounciness = 0;
    float contactDistance = 0;
    bool operator==(const SoftJointLimit&) const = default;
};

// A spring pulling a joint axis toward its target; its pull (spring and damper together) never exceeds
// maximumForce.
struct JointDrive {
    float positionSpring = 0;
    float positionDamper = 0;
    float maximumForce = 3.402823e+38f;
    bool operator==(const JointDrive&) const = default;
};

// Hinge spring: degrees for the target.
struct JointSpring {
    float spring = 0;
    float damper = 0;
    float targetPosition = 0;
    bool operator==(const JointSpring&) const = default;
};

// Hinge limits in degrees.
struct JointLimits {
    float min = 0;
    float max = 0;
    float bounciness = 0;
    bool operator==(const JointLimits&) const = default;
};

// Hinge motor: target speed in degrees per second, with a force limit.
struct JointMotor {
    float targetVelocity = 0;
    float force = 0;
    bool freeSpin = false;
    bool operator==(const JointMotor&) const = default;
};

class Joint : public Behaviour {
public:
    Ref<RigidBody> connectedBody;
    Vector3 anchor{0};
    Vector3 connectedAnchor{0};  // in the connected body's local space (world space without one)
    // Computes connectedAnchor so that both anchors meet where the joint is first built.
    bool autoConfigureConnectedAnchor = true;
    bool enableCollision = false;  // between the two connected bodies
    // The joint breaks in a step that needs more than this to hold it (newtons on the linear axes, the
    // same figure in newton-metres on the angular ones); infinite never breaks. A broken joint holds
    // nothing until it is repaired.
    float breakForce = INFINITY;

    bool broken() const { return broken_; }
    // Holds again from the next step, in the bodies' poses of that step.
    void repair() { broken_ = false; }

    // The body on this joint's object (one is added on awake when missing).
    RigidBody* body() const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // Engine-internal.
    physics::JointRec* rec_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    bool broken_ = false;
};

// Six axes in the joint frame (x = axis, y = secondaryAxis), each locked, limited or free, with
// position drives toward targetPosition. Limited linear axes share one distance limit (linearLimit)
// measured in the limited axes. As with the usual engines, the drives move the body's anchor toward
// connectedAnchor - targetPosition.
class ConfigurableJoint : public Joint {
public:
    Vector3 axis{1, 0, 0};
    Vector3 secondaryAxis{0, 1, 0};
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    SoftJointLimit linearLimit;
    // Degrees: x turns between low and high, y and z within plus or minus their limit.
    SoftJointLimit lowAngularXLimit{-45};
    SoftJointLimit highAngularXLimit{45};
    SoftJointLimit angularYLimit{45};
    SoftJointLimit angularZLimit{45};
    Vector3 targetPosition{0};
    JointDrive xDrive;
    JointDrive yDrive;
    JointDrive zDrive;
};

// Holds the two bodies in their relative pose.
class FixedJoint : public Joint {};

// Turns about `axis` only, optionally limited, sprung or driven by a motor. Angles are in degrees and
// positive the way math::angleAxis(+a, axis) turns; a positive motor speed spins the body that way.
class HingeJoint : public Joint {
public:
    Vector3 axis{1, 0, 0};
    bool useSpring = false;
    JointSpring spring;
    bool useLimits = false;
    JointLimits limits;
    bool useMotor = false;
    JointMotor motor;

    // Angle in degrees of the body about the axis relative to its pose when the joint was built.
    float angle() const;
};

// File forms of the joint settings: JSON objects with the member names.
template <>
struct FieldCodec<SoftJointLimit> {
    static void read(const nlohmann::json& j, SoftJointLimit& v, LoadContext& ctx);
    static void copy(const SoftJointLimit& s, SoftJointLimit& d, CloneContext&) { d = s; }
};
template <>
struct FieldCodec<JointDrive> {
    static void read(const nlohmann::json& j, JointDrive& v, LoadContext& ctx);
    static void copy(const JointDrive& s, JointDrive& d, CloneContext&) { d = s; }
};
template <>
struct FieldCodec<JointSpring> {
    static void read(const nlohmann::json& j, JointSpring& v, LoadContext& ctx);
    static void copy(const JointSpring& s, JointSpring& d, CloneContext&) { d = s; }
};
template <>
struct FieldCodec<JointLimits> {
    static void read(const nlohmann::json& j, JointLimits& v, LoadContext& ctx);
    static void copy(const JointLimits& s, JointLimits& d, CloneContext&) { d = s; }
};
template <>
struct FieldCodec<JointMotor> {
    static void read(const nlohmann::json& j, JointMotor& v, LoadContext& ctx);
    static void copy(const JointMotor& s, JointMotor& d, CloneContext&) { d = s; }
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerJointTypes();

}  // namespace engine
