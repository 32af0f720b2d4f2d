/*
 * Describes the physics components to the type registry by pairing names with member pointers, so
 * settings can be reached by string. Shape colliders and concrete joints name a base type, which
 * lets shared entries be listed once. The members are plain fields: PhysicsWorld compares body and
 * collider settings with the values it last used, so a changed value is picked up by a later flush
 * without a setter call.
 */
#include "platform/Platform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Mesh.h"

namespace engine {

// The strings are independent of the C++ identifiers: a renamed member can keep its string, while
// an edited string changes the name the registry is given.
void registerPhysicsTypes() {
    // Values are registered raw and limited where PhysicsWorld uses them: a mass of 0 acts as
    // 0.001, and a non-finite one as 1. Drag 2 with a 0.02 s step scales velocity by 1 / 1.04. The
    // mode labels carry no enumerator values, so keep their order in step with
    // CollisionDetectionMode.
    registerType<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("detectCollisions", &RigidBody::detectCollisions)
        .field("constraints", &RigidBody::constraints)
        .field("maxAngularVelocity", &RigidBody::maxAngularVelocity)
        .enumField("collisionDetectionMode", &RigidBody::collisionDetectionMode,
                   {"Discrete", "Continuous", "ContinuousDynamic", "ContinuousSpeculative"})
        .method("sleep", &RigidBody::sleep)
        .method("wakeUp", &RigidBody::wakeUp);

    registerType<Collider>("Collider")
        .field("isTrigger", &Collider::isTrigger)
        .field("center", &Collider::center)
        .field("material", &Collider::material);
    registerType<BoxCollider>("BoxCollider").base<Collider>().field("size", &BoxCollider::size);
    registerType<SphereCollider>("SphereCollider").base<Collider>().field("radius", &SphereCollider::radius);
    // PhysicsWorld clamps direction to 0..2 when it builds the shape, so 5 acts as 2.
    registerType<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
    // With convex false, a collider attached to a body is still keyed as a hull; only one without
    // a body keeps the setting.
    registerType<MeshCollider>("MeshCollider")
        .base<Collider>()
        .field("convex", &MeshCollider::convex)
        .field("sharedMesh", &MeshCollider::sharedMesh);

    // Shared by the six motion fields below, so a reordering here affects all of them.
    const std::vector<std::string> motions{"Locked", "Limited", "Free"};
    registerType<Joint>("Joint")
        .field("connectedBody", &Joint::connectedBody)
        .field("anchor", &Joint::anchor)
        .field("connectedAnchor", &Joint::connectedAnchor)
        .field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor)
        .field("enableCollision", &Joint::enableCollision);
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
    // Adds no entries of its own; its settings are those of Joint.
    registerType<FixedJoint>("FixedJoint").base<Joint>();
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
