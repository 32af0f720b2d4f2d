#include "platform/physics/Joint.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsInternal.h"

namespace engine {

RigidBody* Joint::body() const { return getComponent<RigidBody>(); }

void Joint::awake() {
    if (!getComponent<RigidBody>()) gameObject().addComponent<RigidBody>();
}

void Joint::onEnable() { gameObject().scene()->system<PhysicsWorld>().impl().addJoint(*this); }

void Joint::onDisable() {
    if (world_) world_->impl().removeJoint(*this);
}

namespace {

// Reads a JSON object whose keys name float (or bool) members.
template <class T>
void readMembers(const nlohmann::json& j, T& v, LoadContext& ctx, const char* what,
                 std::initializer_list<std::pair<const char*, float T::*>> floats,
                 std::initializer_list<std::pair<const char*, bool T::*>> bools = {}) {
    if (!j.is_object()) ctx.fail(std::string(what) + " object, got " + describe(j));
    std::string base = ctx.pointer;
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
        if (!known) {
            std::string names;
            for (auto& f : floats) names += (names.empty() ? "" : ", ") + std::string(f.first);
            for (auto& b : bools) names += (names.empty() ? "" : ", ") + std::string(b.first);
            ctx.fail("one of " + names + ", got \"" + k + "\"");
        }
    }
    ctx.pointer = base;
}

}  // namespace

void FieldCodec<SoftJointLimit>::read(const nlohmann::json& j, SoftJointLimit& v, LoadContext& ctx) {
    readMembers(j, v, ctx, "a limit",
                {{"limit", &SoftJointLimit::limit},
                 {"bounciness", &SoftJointLimit::bounciness},
                 {"contactDistance", &SoftJointLimit::contactDistance}});
}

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

void FieldCodec<JointMotor>::read(const nlohmann::json& j, JointMotor& v, LoadContext& ctx) {
    readMembers(j, v, ctx, "a motor",
                {{"targetVelocity", &JointMotor::targetVelocity}, {"force", &JointMotor::force}},
                {{"freeSpin", &JointMotor::freeSpin}});
}

}  // namespace engine
