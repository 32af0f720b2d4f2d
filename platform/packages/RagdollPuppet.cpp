/*
 * Drives a set of rigid bodies toward a pose once per physics step. Awake gathers the bodies,
 * records where each one starts and joins them, then applies the current mode; fixedUpdate asks
 * for each body's goal and either moves the body there or steers its velocities. Parts, target
 * transforms and start poses sit in parallel vectors sharing one index, so collectParts fills them
 * together, and a part destroyed later keeps its slot.
 */
#include "platform/packages/RagdollPuppet.h"

#include <cmath>
#include <functional>

#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace engine {

namespace {

// Depth first with the starting transform included, so the first match in hierarchy order wins
// when names repeat.
Transform* findByName(Transform& from, std::string_view name) {
    if (from.gameObject().name() == name) return &from;
    for (Transform* ch : from.children())
        if (Transform* t = findByName(*ch, name)) return t;
    return nullptr;
}

// Fastest turn taking a to b, as an angular velocity over dt.
Vector3 turnVelocity(const Quaternion& from, const Quaternion& to, float dt) {
    Quaternion d = to * math::inverse(from);
    // A quaternion and its negative are the same rotation; a positive w picks the short way, so
    // 270 degrees becomes 90 the other way.
    if (d.w < 0) d = -d;
    float s = std::sqrt(std::max(0.0f, 1 - d.w * d.w));
    // s is the sine of half the angle; near zero there is no usable axis, so the turn counts as
    // none. A quarter turn in 0.02 s gives s = 0.707, angle = 1.571 and about 78.5 rad/s.
    if (s < 1e-6f) return Vector3(0);
    float angle = 2 * std::acos(std::min(1.0f, d.w));
    return Vector3(d.x, d.y, d.z) / s * (angle / dt);
}

}  // namespace

void RagdollPuppet::setPinWeight(float w) { pinWeight = std::isnan(w) ? 0.0f : math::clamp01(w); }

void RagdollPuppet::setMode(Mode m) {
    mode = m;
    applyMode();
}

RigidBody* RagdollPuppet::part(std::string_view name) const {
    for (const Ref<RigidBody>& b : parts_)
        if (b && b->gameObject().name() == name) return b.get();
    return nullptr;
}

Animator* RagdollPuppet::targetAnimator() const {
    if (!target) return nullptr;
    if (auto* a = target->gameObject().getComponent<Animator>()) return a;
    return target->gameObject().getComponentInChildren<Animator>(true);
}

Vector3 RagdollPuppet::targetPosition(std::size_t i) const {
    if (i >= parts_.size()) return transform().position();
    if (targets_[i]) return targets_[i]->position();
    // The start pose is kept in this object's space, so moving this object carries the goal along.
    // It also takes over if a part's target transform is destroyed.
    return transform().transformPoint(startPositions_[i]);
}

Quaternion RagdollPuppet::targetRotation(std::size_t i) const {
    if (i >= parts_.size()) return transform().rotation();
    if (targets_[i]) return targets_[i]->rotation();
    return transform().rotation() * startRotations_[i];
}

void RagdollPuppet::collectParts() {
    parts_.clear();
    Transform& from = root ? *root : transform();
    if (partNames.empty()) {
        std::function<void(Transform&)> walk = [&](Transform& t) {
            if (auto* b = t.gameObject().getComponent<RigidBody>()) parts_.emplace_back(b);
            for (Transform* ch : t.children()) walk(*ch);
        };
        walk(from);
    } else {
        // Here parts_ follows the order of the names, and a name that is not found takes no slot,
        // so indices into partNames and parts_ can differ.
        for (const std::string& n : partNames) {
            Transform* t = findByName(from, n);
            if (!t) {
                Log::warning("ragdoll puppet on " + gameObject().name() + ": no part named '" + n + "'");
                continue;
            }
            parts_.emplace_back(t->gameObject().getOrAddComponent<RigidBody>());
        }
    }
    targets_.assign(parts_.size(), Ref<Transform>());
    startPositions_.clear();
    startRotations_.clear();
    Quaternion inv = math::inverse(transform().rotation());
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        Transform& t = parts_[i]->transform();
        if (target) targets_[i] = Ref<Transform>(findByName(*target, t.gameObject().name()));
        startPositions_.push_back(transform().inverseTransformPoint(t.position()));
        startRotations_.push_back(inv * t.rotation());
        // A low cap would cut the turns fixedUpdate asks for: 30 degrees in a 0.02 s step is
        // already about 26 rad/s. A higher cap is kept.
        parts_[i]->maxAngularVelocity = std::max(parts_[i]->maxAngularVelocity, 50.0f);
    }
    if (!addJoints) return;
    for (const Ref<RigidBody>& b : parts_) {
        if (!b->gameObject().getComponents<Joint>().empty()) continue;
        RigidBody* above = nullptr;
        // Climbs from the parent past transforms that are not parts and stops at the nearest part.
        // The topmost part finds none and stays unjoined.
        for (Transform* t = b->transform().parent(); t && !above; t = t->parent())
            for (const Ref<RigidBody>& p : parts_)
                if (&p->transform() == t) above = p.get();
        if (!above) continue;
        auto* j = b->gameObject().addComponent<ConfigurableJoint>();
        j->connectedBody = Ref<RigidBody>(above);
        j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Locked;
        j->angularXMotion = j->angularYMotion = j->angularZMotion = ConfigurableJointMotion::Limited;
        j->lowAngularXLimit.limit = -jointLimit;
        j->highAngularXLimit.limit = jointLimit;
        j->angularYLimit.limit = jointLimit;
        j->angularZLimit.limit = jointLimit;
    }
}

void RagdollPuppet::applyMode() {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        RigidBody* b = parts_[i].get();
        if (!b) continue;
        bool kinematic = mode == Mode::Animated;
        // Bodies already in the right state are left alone, so setting the same mode again neither
        // snaps nor wakes them.
        if (b->isKinematic == kinematic) continue;
        b->isKinematic = kinematic;
        if (kinematic) {
            b->setPosition(targetPosition(i));
            b->setRotation(targetRotation(i));
        }
        b->wakeUp();
    }
}

void RagdollPuppet::awake() {
    // Loading can write the field directly, past the setter, so the value is cleaned before the
    // first step uses it.
    setPinWeight(pinWeight);
    collectParts();
    applyMode();
}

void RagdollPuppet::fixedUpdate() {
    float dt = Time::fixedDeltaTime();
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        RigidBody* b = parts_[i].get();
        if (!b || !b->isActiveAndEnabled()) continue;
        Vector3 p = targetPosition(i);
        Quaternion q = targetRotation(i);
        if (mode == Mode::Animated) {
            b->movePosition(p);
            b->moveRotation(q);
            continue;
        }
        if (pinWeight <= 0) continue;
        // Blend the body's velocity toward the one that reaches the pose this step; gravity's share
        // is added back so a full pin holds the pose exactly.
        Vector3 want = (p - b->position()) / dt;
        if (b->useGravity) want -= Physics::gravity() * dt;
        // Without gravity, a resting part 0.1 below its goal at dt 0.02 wants 5 units/s upward; a
        // pin weight of 0.5 gives it 2.5 and leaves the rest to joints and contacts.
        b->setVelocity(b->velocity() + (want - b->velocity()) * pinWeight);
        Vector3 turn = turnVelocity(b->rotation(), q, dt);
        b->setAngularVelocity(b->angularVelocity() + (turn - b->angularVelocity()) * pinWeight);
    }
}

void registerRagdollPuppetTypes() {
    registerType<RagdollPuppet>("RagdollPuppet")
        .field("root", &RagdollPuppet::root)
        .field("partNames", &RagdollPuppet::partNames)
        .field("target", &RagdollPuppet::target)
        .field("pinWeight", &RagdollPuppet::pinWeight)
        .enumField("mode", &RagdollPuppet::mode, {"Animated", "Loose"})
        .field("addJoints", &RagdollPuppet::addJoints)
        .field("jointLimit", &RagdollPuppet::jointLimit)
        .method("setPinWeight", &RagdollPuppet::setPinWeight)
        .method("goLoose", &RagdollPuppet::goLoose);
}

}  // namespace engine
