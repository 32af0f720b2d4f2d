/*
 * Picks a character's animation from how it actually moves. Each update measures speed from the
 * change in position, then chooses an idle, moving or in-air id, sets the matching IK weight and
 * writes the id to the animator's "state" integer. One-shot actions write their own id and set
 * waitTime, which holds that choice off; setState holds it off until _updateAnimator is set again.
 * The same component steers runTo orders and switches between animated and ragdoll physics. init
 * looks up the components that the other methods use, and those methods skip whatever is absent.
 */
#include "framework/motion/AnimatorUpdate.h"

#include <cstdint>
#include <utility>

#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/LineRenderer.h"

using namespace engine;

namespace {

Vector3 flat(const Vector3& v) { return {v.x, 0, v.z}; }

}  // namespace

// Runs once; later calls return at the flag. References already set are kept, and the empty ones
// are looked up on this object. The ragdoll is switched off last because that step needs the
// animator, rigid body and IK component found before it.
void AnimatorUpdate::init() {
    if (_initialized) return;
    _initialized = true;
    // The trail leaves the hierarchy because getState places it on the ground itself; onDestroy
    // must therefore remove it.
    if (TrailRenderer* trail = trailRenderer.get()) trail->transform().setParent(nullptr, true);
    _ikComponent = getComponent<FullBodyIK>();
    if (!inAirCheckPoint) inAirCheckPoint = &transform();
    // Gives the first speed sample a starting point, so it does not measure a jump from some other
    // position.
    _lastPosition = transform().position();
    if (!animator) animator = getComponent<Animator>();
    setAnimatorState(_idleAnimateId);
    if (!rigidbody) rigidbody = getComponent<RigidBody>();
    setEnableRagdoll(false);
}

void AnimatorUpdate::update() {
    const float dt = Time::deltaTime();
    _timeElpse += dt;
    // Speed is sampled over more than 0.02 s instead of every frame. With frames of 0.008 s the
    // sample falls on the third, at 0.024 s, and divides by that real time; between samples the
    // last speed stands.
    if (_timeElpse > 0.02f) {
        const Vector3 pos = transform().position();
        _currSpeed = (pos - _lastPosition) / _timeElpse;
        _lastPosition = pos;
        _timeElpse = 0;
    }

    // Speed sampling above goes on during a wait, so the value is current when the wait ends. The
    // frame that brings the wait to zero still returns, and automatic animation resumes on the
    // next one.
    if (waitTime > 0) {
        waitTime -= dt;
        if (waitTime < 0) waitTime = 0;
        return;
    }

    const Vector3 h = flat(_currSpeed);
    // Turning needs more than 1 unit per second, while the moving animation starts above 0.1, so
    // slow drift does not swing the character round. The flattened direction keeps it from tilting
    // on slopes or in jumps.
    if (math::magnitude(h) > 1 && updateForward) transform().setForward(math::normalized(h));

    // With automatic choice off, the look-at and run-to steps below pause as well.
    if (!_updateAnimator) return;

    setAnimatorState(getState());

    // Comes after the turn towards the movement, so a look-at target decides the final facing.
    if (Transform* target = _lookAtTarget.get()) transform().lookAt(*target, math::up);

    if (_runTo) {
        // Height is ignored, so a target above or below the character still counts as reached.
        const Vector3 d = flat(_targetPosition) - flat(transform().position());
        RigidBody* body = rigidbody.get();
        if (math::magnitude(d) < 0.1f) {
            // The order ends before the callback runs, so the callback may give a new one.
            std::function<void()> done = std::move(_callback);
            _runTo = false;
            _callback = nullptr;
            // Only the horizontal motion stops; the vertical part is kept so that a fall or jump
            // carries on.
            if (body) body->setVelocity({0, body->velocity().y, 0});
            if (done) done();
        } else if (body) {
            // The direction is worked out again each frame. An offset of (3, 0, 4) at speed 10
            // gives x 6 and z 8, with the body's own y velocity kept.
            const Vector3 v = math::normalized(d) * _speed;
            body->setVelocity({v.x, body->velocity().y, v.z});
        }
    }
}

// The trail was detached in init, so it would not be destroyed along with this object's children.
void AnimatorUpdate::onDestroy() {
    if (TrailRenderer* trail = trailRenderer.get()) destroy(&trail->gameObject());
}

// Does more than return an id: it also sets the IK weight, places or hides the trail and records
// _lastState. Being in the air overrides moving, so a character at speed 3 with no ground hit gets
// InAirAnimateId and weight 2 of the list.
int AnimatorUpdate::getState() {
    int id = _idleAnimateId;
    float ik = ikWeightAt(0);
    if (math::magnitude(flat(_currSpeed)) > 0.1f) {
        id = moveAnimateId;
        ik = ikWeightAt(1);
    }

    Transform* point = inAirCheckPoint ? inAirCheckPoint.get() : &transform();
    // Starting 0.1 higher keeps the ray from beginning in the ground when the check point is at
    // foot level. The length counts from there, so a length of 0.5 reaches 0.4 below the check
    // point.
    const Vector3 origin = point->position() + Vector3(0, 0.1f, 0);
    // The nearest ground hit below the check point.
    RaycastHit nearest;
    const bool grounded =
        Physics::raycast(origin, math::down, nearest, inAirCheckLength, static_cast<std::uint32_t>(groundLayer));
    TrailRenderer* trail = trailRenderer.get();
    if (!grounded) {
        id = InAirAnimateId;
        ik = ikWeightAt(2);
        if (trail) trail->gameObject().setActive(false);
    } else if (trail) {
        trail->transform().setPosition(nearest.point + Vector3(0, 0.1f, 0));
        trail->gameObject().setActive(true);
    }
    setIKWeight(ik);
    _lastState = id;
    return id;
}

float AnimatorUpdate::ikWeightAt(std::size_t index) const {
    // A list shorter than three counts its missing weights as full IK.
    return index < defaultIKWeights.size() ? defaultIKWeights[index] : 1.0f;
}

void AnimatorUpdate::setAnimatorState(int state) {
    if (Animator* a = animator.get()) a->setInteger("state", state);
}

GameObject* AnimatorUpdate::animatorObject() const {
    Animator* a = animator.get();
    return a ? &a->gameObject() : nullptr;
}

// Turns automatic choice off first; otherwise the next update would replace this state.
void AnimatorUpdate::setState(int state) {
    _updateAnimator = false;
    setAnimatorState(state);
}

// The one-second wait keeps update from overwriting the attack state with a movement state on the
// next frame.
void AnimatorUpdate::attack() {
    waitTime = 1;
    setAnimatorState(ATTACK);
}

void AnimatorUpdate::beAttacked() {
    waitTime = 1;
    setAnimatorState(BE_ATTACKED);
}

// Adds to the current velocity, so a run carries into the jump: (3, 0, 0) becomes (3, 10, 0).
void AnimatorUpdate::jumpAttack() {
    waitTime = 1;
    if (RigidBody* body = rigidbody.get()) body->setVelocity(body->velocity() + Vector3(0, 10, 0));
    setAnimatorState(ATTACK);
}

void AnimatorUpdate::triggeAnimation(const std::string& name) {
    if (name == "jumpAttack") jumpAttack();
}

// Writes nothing to the animator itself. The new idle id appears at the next automatic choice,
// when the character is grounded and still, and remains the idle id afterwards.
void AnimatorUpdate::crouchIdle() {
    _idleAnimateId = CROUCH_IDLE;
    _updateAnimator = true;
}

// A new order replaces the running one, whose callback is dropped without being called.
void AnimatorUpdate::runTo(const Vector3& position, std::function<void()> callback, float speed) {
    _runTo = true;
    _targetPosition = position;
    _callback = std::move(callback);
    _speed = speed;
}

// The callback is dropped uncalled, and the body keeps whatever velocity it has.
void AnimatorUpdate::cancelRunTo() {
    _runTo = false;
    _callback = nullptr;
}

void AnimatorUpdate::setToFrame(const std::string& animation, float time) {
    Animator* a = animator.get();
    if (!a) return;
    a->play(animation, 0, time);
    // A zero-length update lets the animator take up the requested pose without advancing time.
    a->update(0);
}

void AnimatorUpdate::setSpeed(float speed) {
    if (Animator* a = animator.get()) a->speed = speed;
}

// Swaps two setups. Enabled, physics moves the bones while the animator, the main body's dynamics,
// its colliders and IK are off; disabled, the reverse holds.
void AnimatorUpdate::setEnableRagdoll(bool enabled) {
    GameObject* root = animatorObject();
    if (root)
        for (RigidBody* body : root->getComponentsInChildren<RigidBody>(true)) body->isKinematic = !enabled;
    if (Animator* a = animator.get()) a->setEnabled(!enabled);
    // Must follow the bone loop: if the main body lies on or below the animator's object, the loop
    // has just given it the bones' setting, and this line restores the opposite one.
    if (RigidBody* body = rigidbody.get()) body->isKinematic = enabled;
    setChildrenCollidersEnabled(enabled);
    setCollidersEnabled(!enabled);
    setIKWeight(enabled ? 0.0f : 1.0f);
}

// Starts from the full ragdoll, then makes the bodies from spine2 down its hierarchy kinematic
// again, leaving the rest to physics. Switching off needs no second step, as every bone is
// kinematic by then.
void AnimatorUpdate::setBodyAndLegsRagdoll(bool value) {
    setEnableRagdoll(value);
    if (!value) return;
    if (Transform* upper = spine2.get())
        for (RigidBody* body : upper->gameObject().getComponentsInChildren<RigidBody>(true)) body->isKinematic = true;
}

void AnimatorUpdate::setRigidBodysDrug(float drug) {
    if (GameObject* root = animatorObject())
        for (RigidBody* body : root->getComponentsInChildren<RigidBody>(true)) body->drag = drug;
}

// Replaces the velocity of each bone rather than adding to it. The main body is left out because
// it may sit in the same hierarchy.
void AnimatorUpdate::throwTo(const Vector3& velocity) {
    GameObject* root = animatorObject();
    if (!root) return;
    RigidBody* carrier = rigidbody.get();
    for (RigidBody* body : root->getComponentsInChildren<RigidBody>(true))
        if (body != carrier) body->setVelocity(velocity);
}

void AnimatorUpdate::throwHead(const Vector3& velocity) {
    Transform* h = head.get();
    if (!h) return;
    if (RigidBody* body = h->gameObject().getComponent<RigidBody>()) body->setVelocity(velocity);
}

void AnimatorUpdate::setIKWeight(float weight) {
    if (FullBodyIK* ik = _ikComponent.get()) ik->setIKPositionWeight(weight);
}

void AnimatorUpdate::setIKEnabled(bool enabled) {
    if (FullBodyIK* ik = _ikComponent.get()) ik->setEnabled(enabled);
}

void AnimatorUpdate::setCollidersEnabled(bool enabled) {
    GameObject* skip = animatorObject();
    // When the animator is on this same object, its colliders are left as they are.
    if (&gameObject() == skip) return;
    for (Collider* c : gameObject().getComponents<Collider>()) c->setEnabled(enabled);
}

void AnimatorUpdate::setChildrenCollidersEnabled(bool enabled) {
    GameObject* root = animatorObject();
    if (!root) return;
    // The animator's own object and triggers are skipped, so only the solid bone colliders follow
    // the ragdoll switch.
    for (Collider* c : root->getComponentsInChildren<Collider>(true))
        if (&c->gameObject() != root && !c->isTrigger) c->setEnabled(enabled);
}

// Makes these fields and methods reachable by name through the type registry, so a renamed member
// should keep its string if existing data refers to it.
void registerAnimatorUpdateTypes() {
    registerType<AnimatorUpdate>("AnimatorUpdate")
        .field("animator", &AnimatorUpdate::animator)
        .field("rigidbody", &AnimatorUpdate::rigidbody)
        .field("waitTime", &AnimatorUpdate::waitTime)
        .field("inAirCheckLength", &AnimatorUpdate::inAirCheckLength)
        .field("updateForward", &AnimatorUpdate::updateForward)
        .field("groundLayer", &AnimatorUpdate::groundLayer)
        .field("_updateAnimator", &AnimatorUpdate::_updateAnimator)
        .field("_idleAnimateId", &AnimatorUpdate::_idleAnimateId)
        .field("moveAnimateId", &AnimatorUpdate::moveAnimateId)
        .field("InAirAnimateId", &AnimatorUpdate::InAirAnimateId)
        .field("defaultIKWeights", &AnimatorUpdate::defaultIKWeights)
        .field("head", &AnimatorUpdate::head)
        .field("spine2", &AnimatorUpdate::spine2)
        .field("inAirCheckPoint", &AnimatorUpdate::inAirCheckPoint)
        .field("trailRenderer", &AnimatorUpdate::trailRenderer)
        .method("init", &AnimatorUpdate::init)
        .method("setState", &AnimatorUpdate::setState)
        .method("dance", &AnimatorUpdate::dance)
        .method("die", &AnimatorUpdate::die)
        .method("defeat", &AnimatorUpdate::defeat)
        .method("sad", &AnimatorUpdate::sad)
        .method("tripping", &AnimatorUpdate::tripping)
        .method("attack", &AnimatorUpdate::attack)
        .method("beAttacked", &AnimatorUpdate::beAttacked)
        .method("jumpAttack", &AnimatorUpdate::jumpAttack)
        .method("triggeAnimation", &AnimatorUpdate::triggeAnimation)
        .method("aimIdle", &AnimatorUpdate::aimIdle)
        .method("sadIdle", &AnimatorUpdate::sadIdle)
        .method("crouchIdle", &AnimatorUpdate::crouchIdle)
        .method("resumeAutoUpdate", &AnimatorUpdate::resumeAutoUpdate)
        .method("walk", &AnimatorUpdate::walk)
        .method("cancelRunTo", &AnimatorUpdate::cancelRunTo)
        .method("cancelLookAt", &AnimatorUpdate::cancelLookAt)
        .method("setSpeed", &AnimatorUpdate::setSpeed)
        .method("setEnableRagdoll", &AnimatorUpdate::setEnableRagdoll)
        .method("setBodyAndLegsRagdoll", &AnimatorUpdate::setBodyAndLegsRagdoll)
        .method("setRigidBodysDrug", &AnimatorUpdate::setRigidBodysDrug)
        .method("setIKWeight", &AnimatorUpdate::setIKWeight)
        .method("setIKEnabled", &AnimatorUpdate::setIKEnabled);
}
