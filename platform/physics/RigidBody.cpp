/*
 * Gives components access to their Bullet body: reads and writes go straight to it, apart from the
 * queued moves and the centre of mass settings, which wait in the body's record. Nearly every
 * method first calls bulletBody(), which brings pending changes up to date and returns null
 * outside a world; reads then fall back to the transform or zero, and forces do nothing. Bullet
 * places a body by its centre of mass and the engine by its object's origin, so pose methods
 * convert with the record's com offset. Constraint parsing and type registration close the code.
 */
#include "platform/physics/RigidBody.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsInternal.h"

namespace engine {

using namespace physics;

namespace {

// The Bullet body of `rb`, built first when it is new; nullptr when the component is not in a world.
btRigidBody* bulletBody(const RigidBody& rb) {
    if (!rb.rec_ || !rb.world_) return nullptr;
    // A flush may replace the Bullet body, so callers fetch the pointer anew in each method and do
    // not keep it.
    if (!rb.rec_->body || rb.rec_->shapeDirty) rb.world_->impl().flush();
    if (rb.rec_ && rb.rec_->syncPending) rb.world_->impl().syncPendingPose(*rb.rec_);
    return rb.rec_ && rb.rec_->body ? rb.rec_->body.get() : nullptr;
}

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// World inertia times `v`, treating frozen or infinite axes as immovable.
btVector3 inertiaTimes(const btRigidBody& b, const btVector3& v) {
    // Bullet stores the inverse inertia per local axis, with 0 for an axis that cannot turn;
    // dividing by that 0 would give infinity. With an inverse of 0.5, a wanted 3 becomes a torque
    // of 6, which Bullet multiplies by 0.5 to get 3 again.
    btVector3 inv = b.getInvInertiaDiagLocal();
    btMatrix3x3 r = b.getWorldTransform().getBasis();
    // The basis is a pure rotation, so its transpose is its inverse and takes v from world to
    // local axes.
    btVector3 local = r.transpose() * v;
    for (int i = 0; i < 3; ++i) local[i] = inv[i] > 0 ? local[i] / inv[i] : 0;
    return r * local;
}

}  // namespace

void RigidBody::onEnable() { gameObject().scene()->system<PhysicsWorld>().impl().addBody(*this); }

void RigidBody::onDisable() {
    if (world_) world_->impl().removeBody(*this);
}

void RigidBody::onParentChanged() {
    if (world_) world_->impl().writeOrderDirty = true;
}

Vector3 RigidBody::velocity() const {
    btRigidBody* b = bulletBody(*this);
    return b ? toGlm(b->getLinearVelocity()) : Vector3(0);
}

void RigidBody::setVelocity(const Vector3& v) {
    btRigidBody* b = bulletBody(*this);
    if (!b || !finite(v)) return;
    // The factor scales each axis, so a frozen one gets no speed: (3, 5, 0) with factor (1, 0, 1)
    // becomes (3, 0, 0).
    b->setLinearVelocity(toBt(v) * b->getLinearFactor());
    // Setting zero leaves a sleeping body asleep.
    if (v != Vector3(0)) b->activate(true);
}

Vector3 RigidBody::angularVelocity() const {
    btRigidBody* b = bulletBody(*this);
    return b ? toGlm(b->getAngularVelocity()) : Vector3(0);
}

void RigidBody::setAngularVelocity(const Vector3& w) {
    btRigidBody* b = bulletBody(*this);
    if (!b || !finite(w)) return;
    b->setAngularVelocity(toBt(w) * b->getAngularFactor());
    if (w != Vector3(0)) b->activate(true);
}

Vector3 RigidBody::getPointVelocity(const Vector3& p) const {
    btRigidBody* b = bulletBody(*this);
    // Bullet wants the offset from the centre of mass in world axes and adds the spin's share:
    // turning at (0, 0, 2), a point at offset (3, 0, 0) gains (0, 6, 0).
    return b ? toGlm(b->getVelocityInLocalPoint(toBt(p) - b->getCenterOfMassPosition())) : Vector3(0);
}

Vector3 RigidBody::position() const {
    Vector3 p;
    // Tried first, because bulletBody() would force a flush for a body that is not built yet.
    if (rec_ && world_ && world_->impl().unbuiltPosition(*rec_, p)) return p;
    btRigidBody* b = bulletBody(*this);
    if (!b) return transform().position();
    const btTransform& t = b->getWorldTransform();
    // Steps back from the centre of mass to the object's origin: unrotated with com (0, 1, 0), a
    // Bullet origin of (0, 5, 0) gives (0, 4, 0).
    return toGlm(t.getOrigin()) - toGlm(t.getRotation()) * rec_->com;
}

Quaternion RigidBody::rotation() const {
    btRigidBody* b = bulletBody(*this);
    return b ? toGlm(b->getWorldTransform().getRotation()) : transform().rotation();
}

void RigidBody::setPosition(const Vector3& p) {
    if (!finite(p)) return;
    btRigidBody* b = bulletBody(*this);
    Quaternion q = b ? toGlm(b->getWorldTransform().getRotation()) : transform().rotation();
    // The body takes the pose returned here, not p and q, so that it and the record hold the same
    // numbers.
    Pose now = setWorldPose(transform(), p, q);
    if (!b) return;
    btTransform t(toBt(now.rotation), toBt(now.position + now.rotation * rec_->com));
    b->setWorldTransform(t);
    // Bullet keeps a second transform for interpolation, which would otherwise stay at the old
    // place. Velocities are left as they were.
    b->setInterpolationWorldTransform(t);
    b->activate(true);
    rec_->lastPose = rec_->pose = now;
    // Queries before the next step find it at its new place (flushes leave a pose they have alone).
    if (rec_->inWorld) world_->impl().world->updateSingleAabb(b);
}

void RigidBody::setRotation(const Quaternion& q) {
    btRigidBody* b = bulletBody(*this);
    Vector3 p = b ? position() : transform().position();
    Pose now = setWorldPose(transform(), p, q);
    if (!b) return;
    // The body turns about the object's origin, so its centre of mass moves too: with the object
    // at zero and com (1, 0, 0), a quarter turn about Z carries it to (0, 1, 0).
    btTransform t(toBt(now.rotation), toBt(now.position + now.rotation * rec_->com));
    b->setWorldTransform(t);
    b->setInterpolationWorldTransform(t);
    if (!rec_->kinematic) b->updateInertiaTensor();  // the world inertia follows the new rotation
    b->activate(true);
    rec_->lastPose = rec_->pose = now;
    // Queries before the next step find it at its new place (flushes leave a pose they have alone).
    if (rec_->inWorld) world_->impl().world->updateSingleAabb(b);
}

void RigidBody::movePosition(const Vector3& p) {
    if (!rec_ || !finite(p)) return;
    // Only queues the target; a later call before the step replaces it. Position and rotation have
    // separate flags, so either can be moved alone.
    rec_->movePending = true;
    rec_->world->bodyWaits(*rec_);
    rec_->moveHasPos = true;
    rec_->movePos = p;
}

void RigidBody::moveRotation(const Quaternion& q) {
    // A quaternion of almost no length has no direction to normalise into a rotation.
    if (!rec_ || !std::isfinite(glm::length(q)) || glm::length(q) < 1e-6f) return;
    rec_->movePending = true;
    rec_->world->bodyWaits(*rec_);
    rec_->moveHasRot = true;
    rec_->moveRot = q;
}

Vector3 RigidBody::centerOfMass() const {
    if (comSet_) return com_;
    // Called for its side effect: a pending flush refreshes rec_->com before it is read.
    bulletBody(*this);
    return rec_ ? rec_->com : Vector3(0);
}

void RigidBody::setCenterOfMass(const Vector3& c) {
    if (!finite(c)) return;
    comSet_ = true;
    com_ = c;
    if (rec_) {
        // Colliders sit relative to the centre of mass in Bullet, so a new centre needs the shape
        // built again. With no record, the setting just stays in com_.
        rec_->shapeDirty = true;
        rec_->world->bodyWaits(*rec_);
    }
}

void RigidBody::resetCenterOfMass() {
    comSet_ = false;
    if (rec_) {
        rec_->shapeDirty = true;
        rec_->world->bodyWaits(*rec_);
    }
}

Vector3 RigidBody::worldCenterOfMass() const {
    btRigidBody* b = bulletBody(*this);
    return b ? toGlm(b->getCenterOfMassPosition()) : transform().position();
}

void RigidBody::addForce(const Vector3& f, ForceMode mode) {
    btRigidBody* b = bulletBody(*this);
    if (!b || !finite(f) || rec_->kinematic) return;
    btVector3 v = toBt(f);
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(v); break;
        // Bullet divides by mass, so multiplying first cancels it: 3 on a mass of 2 is a force of
        // 6. Forces act over the next step, while impulses change the velocity at once.
        case ForceMode::Acceleration: b->applyCentralForce(v * rec_->mass); break;
        case ForceMode::Impulse: b->applyCentralImpulse(v); break;
        case ForceMode::VelocityChange: b->applyCentralImpulse(v * rec_->mass); break;
    }
    if (f != Vector3(0)) b->activate(true);
}

void RigidBody::addRelativeForce(const Vector3& f, ForceMode mode) { addForce(rotation() * f, mode); }

void RigidBody::addTorque(const Vector3& t, ForceMode mode) {
    btRigidBody* b = bulletBody(*this);
    if (!b || !finite(t) || rec_->kinematic) return;
    btVector3 v = toBt(t);
    switch (mode) {
        case ForceMode::Force: b->applyTorque(v); break;
        // Inertia differs by axis, so a single factor like mass cannot cancel it.
        case ForceMode::Acceleration: b->applyTorque(inertiaTimes(*b, v)); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(v); break;
        case ForceMode::VelocityChange: b->applyTorqueImpulse(inertiaTimes(*b, v)); break;
    }
    if (t != Vector3(0)) b->activate(true);
}

void RigidBody::addRelativeTorque(const Vector3& t, ForceMode mode) { addTorque(rotation() * t, mode); }

void RigidBody::addForceAtPosition(const Vector3& f, const Vector3& p, ForceMode mode) {
    btRigidBody* b = bulletBody(*this);
    if (!b || !finite(f) || !finite(p) || rec_->kinematic) return;
    btVector3 v = toBt(f), rel = toBt(p) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: b->applyForce(v, rel); break;
        // Cancels mass for the linear part only; the turn that an off-centre push causes still
        // depends on the inertia.
        case ForceMode::Acceleration: b->applyForce(v * rec_->mass, rel); break;
        case ForceMode::Impulse: b->applyImpulse(v, rel); break;
        case ForceMode::VelocityChange: b->applyImpulse(v * rec_->mass, rel); break;
    }
    if (f != Vector3(0)) b->activate(true);
}

void RigidBody::sleep() {
    btRigidBody* b = bulletBody(*this);
    if (!b || rec_->kinematic) return;
    // Velocities are cleared first, or the body would resume its old motion on waking.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
    if (btRigidBody* b = bulletBody(*this)) b->activate(true);
}

bool RigidBody::isSleeping() const {
    btRigidBody* b = bulletBody(*this);
    // A body that Bullet merely wants to deactivate is still simulated, so it counts as awake.
    return b && !rec_->kinematic && b->getActivationState() == ISLAND_SLEEPING;
}

void FieldCodec<RigidbodyConstraints>::read(const nlohmann::json& j, RigidbodyConstraints& v, LoadContext& ctx) {
    static const std::pair<const char*, RigidbodyConstraints> names[] = {
        {"None", RigidbodyConstraints::None},
        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
        {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
        {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
        {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
        {"FreezePosition", RigidbodyConstraints::FreezePosition},
        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
        {"FreezeAll", RigidbodyConstraints::FreezeAll},
    };
    auto byName = [&](const nlohmann::json& n) {
        if (n.is_string())
            for (auto& [name, flag] : names)
                if (n.get<std::string>() == name) return flag;
        ctx.fail("a constraint flag name (FreezePositionX ... FreezeAll), got " + describe(n));
    };
    if (j.is_number_integer()) {
        long long x = j.get<long long>();
        // Tested in the wide type, before narrowing could wrap a large value into range. 80 (16 +
        // 64) passes as FreezeRotationX and FreezeRotationZ; 1 and 128 lie outside the mask.
        if (x < 0 || (x & ~static_cast<long long>(RigidbodyConstraints::FreezeAll)) != 0)
            ctx.fail("constraint flags within 126 (bits 1..6), got " + describe(j));
        v = static_cast<RigidbodyConstraints>(static_cast<int>(x));
    } else if (j.is_string()) {
        v = byName(j);
    } else if (j.is_array()) {
        // Flags are gathered here and assigned after the loop. An empty list gives None, and
        // repeated names change nothing.
        RigidbodyConstraints c = RigidbodyConstraints::None;
        for (auto& n : j) c |= byName(n);
        v = c;
    } else {
        ctx.fail("constraint flags: an integer, a flag name or a list of names, got " + describe(j));
    }
}

void registerRigidBodyTypes() {
    // The mode names follow the declared order of CollisionDetectionMode; keep the two in step. A
    // centre of mass set by code is not among these fields.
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
}

}  // namespace engine
