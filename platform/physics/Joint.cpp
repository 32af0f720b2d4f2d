/*
 * Ties joints to the physics world and describes them to the type registry, so scene files can
 * fill them in. A joint adds itself to its scene's PhysicsWorld when enabled and leaves through
 * the world pointer it holds when disabled. The FieldCodec readers turn the JSON objects for
 * limits, drives, springs and motors into structs. They share one table-driven helper, which takes
 * key names with member pointers and rejects unknown keys. registerJointTypes then lists the
 * fields of the base joint and its three kinds, and the struct fields among them are read through
 * those codecs.
 */
#include "platform/physics/Joint.h"

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsInternal.h"

namespace engine {

RigidBody* Joint::body() const { return getComponent<RigidBody>(); }

// An existing body is kept, so its settings survive; one is added just when the lookup finds none,
// which gives body() something to return.
void Joint::awake() {
    if (!getComponent<RigidBody>()) gameObject().addComponent<RigidBody>();
}

// Asking the scene for its PhysicsWorld with system<>() creates one when missing, so a joint may
// be the first physics component in a scene.
void Joint::onEnable() { gameObject().scene()->system<PhysicsWorld>().impl().addJoint(*this); }

// Leaves through world_ rather than looking the world up again, so a joint that holds no world
// skips removal and no world is created just to leave it.
void Joint::onDisable() {
    if (world_) world_->impl().removeJoint(*this);
}

namespace {

// Reads a JSON object whose keys name float (or bool) members.
template <class T>
void readMembers(const nlohmann::json& j, T& v, LoadContext& ctx, const char* what,
                 std::initializer_list<std::pair<const char*, float T::*>> floats,
                 std::initializer_list<std::pair<const char*, bool T::*>> bools = {}) {
    // Callers pass `what` with its article, so a number given for a drive reports "a drive object,
    // got ..." with the value described.
    if (!j.is_object()) ctx.fail(std::string(what) + " object, got " + describe(j));
    // The starting pointer is kept because ctx.pointer is rewritten for each key. From "/a", the
    // keys limit and bounciness give "/a/limit" and "/a/bounciness", not a growing path.
    std::string base = ctx.pointer;
    // Members whose keys are absent keep the value v already had. An object with just "bounciness"
    // read into a limit that starts at -45 leaves the limit at -45.
    for (auto& [k, val] : j.items()) {
        ctx.pointer = base + "/" + k;
        bool known = false;
        for (auto& [name, member] : floats)
            if (k == name) {
                FieldCodec<float>::read(val, v.*member, ctx);
                known = true;
            }
        for (auto& [name, member] : bools)
            if (k == name) {
                FieldCodec<bool>::read(val, v.*member, ctx);
                known = true;
            }
        // A misspelled key is an error, not ignored. The message lists the accepted names, floats
        // before bools: an unknown key in a spring gives "one of spring, damper, targetPosition,
        // got ...".
        if (!known) {
            std::string names;
            for (auto& f : floats) names += (names.empty() ? "" : ", ") + std::string(f.first);
            for (auto& b : bools) names += (names.empty() ? "" : ", ") + std::string(b.first);
            ctx.fail("one of " + names + ", got \"" + k + "\"");
        }
    }
    // Errors reported after this object must point at its own place again, not at the last key
    // read here.
    ctx.pointer = base;
}

}  // namespace

void FieldCodec<SoftJointLimit>::read(const nlohmann::json& j, SoftJointLimit& v, LoadContext& ctx) {
    readMembers(j, v, ctx, "a limit",
                {{"limit", &SoftJointLimit::limit},
                 {"bounciness", &SoftJointLimit::bounciness},
                 {"contactDistance", &SoftJointLimit::contactDistance}});
}

// Leaving out maximumForce keeps the struct's default, the largest float, so the drive is in
// effect unlimited.
void FieldCodec<JointDrive>::read(const nlohmann::json& j, JointDrive& v, LoadContext& ctx) {
    readMembers(j, v, ctx, "a drive",
                {{"positionSpring", &JointDrive::positionSpring},
                 {"positionDamper", &JointDrive::positionDamper},
                 {"maximumForce", &JointDrive::maximumForce}});
}

void FieldCodec<JointSpring>::read(const nlohmann::json& j, JointSpring& v, LoadContext& ctx) {
    readMembers(j, v, ctx, "a spring",
                {{"spring", &JointSpring::spring},
                 {"damper", &JointSpring::damper},
                 {"targetPosition", &JointSpring::targetPosition}});
}

void FieldCodec<JointLimits>::read(const nlohmann::json& j, JointLimits& v, LoadContext& ctx) {
    readMembers(j, v, ctx, "limits",
                {{"min", &JointLimits::min}, {"max", &JointLimits::max}, {"bounciness", &JointLimits::bounciness}});
}

// The one codec here that also passes a bool list; the others rely on its empty default.
void FieldCodec<JointMotor>::read(const nlohmann::json& j, JointMotor& v, LoadContext& ctx) {
    readMembers(j, v, ctx, "a motor",
                {{"targetVelocity", &JointMotor::targetVelocity}, {"force", &JointMotor::force}},
                {{"freeSpin", &JointMotor::freeSpin}});
}

void registerJointTypes() {
    // The order must match ConfigurableJointMotion, because the position in this list stands for
    // the enum value: Locked 0, Limited 1, Free 2.
    const std::vector<std::string> motions{"Locked", "Limited", "Free"};
    // Just the settings are registered. rec_, world_ and broken_ are run-time state and get no
    // field name.
    registerType<Joint>("Joint")
        .field("connectedBody", &Joint::connectedBody)
        .field("anchor", &Joint::anchor)
        .field("connectedAnchor", &Joint::connectedAnchor)
        .field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor)
        .field("enableCollision", &Joint::enableCollision)
        .field("breakForce", &Joint::breakForce);
    registerType<ConfigurableJoint>("ConfigurableJoint")
        .base<Joint>()
        .field("axis", &ConfigurableJoint::axis)
        .field("secondaryAxis", &ConfigurableJoint::secondaryAxis)
        .enumField("xMotion", &ConfigurableJoint::xMotion, motions)
        .enumField("yMotion", &ConfigurableJoint::yMotion, motions)
        .enumField("zMotion", &ConfigurableJoint::zMotion, motions)
        .enumField("angularXMotion", &ConfigurableJoint::angularXMotion, motions)
        .enumField("angularYMotion", &ConfigurableJoint::angularYMotion, motions)
        .enumField("angularZMotion", &ConfigurableJoint::angularZMotion, motions)
        .field("linearLimit", &ConfigurableJoint::linearLimit)
        .field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit)
        .field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit)
        .field("angularYLimit", &ConfigurableJoint::angularYLimit)
        .field("angularZLimit", &ConfigurableJoint::angularZLimit)
        .field("targetPosition", &ConfigurableJoint::targetPosition)
        .field("xDrive", &ConfigurableJoint::xDrive)
        .field("yDrive", &ConfigurableJoint::yDrive)
        .field("zDrive", &ConfigurableJoint::zDrive);
    // Adds no fields of its own; what it can be given comes from the base.
    registerType<FixedJoint>("FixedJoint").base<Joint>();
    // The use flags are separate from the structs they switch, so a file can hold spring, limits
    // or motor values while that part is off.
    registerType<HingeJoint>("HingeJoint")
        .base<Joint>()
        .field("axis", &HingeJoint::axis)
        .field("useSpring", &HingeJoint::useSpring)
        .field("spring", &HingeJoint::spring)
        .field("useLimits", &HingeJoint::useLimits)
        .field("limits", &HingeJoint::limits)
        .field("useMotor", &HingeJoint::useMotor)
        .field("motor", &HingeJoint::motor);
}

}  // namespace engine
