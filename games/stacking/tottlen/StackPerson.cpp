/*
 * Moves the climber by setting his body's velocity while canMove is set, and keeps his boxes as
 * children of "stack", whose child count is the box count. Adding or removing a box first changes
 * its parent and then derives the follow point, camera, trail and animation from the new count. A
 * contact is classified by the rules, may knock off the box that was touched, and ends in a fall
 * or a dance once the body itself is hit with no box left. init() must run first, since it finds
 * the references the other methods use.
 */
#include "games/stacking/tottlen/StackPerson.h"

#include "framework/cameras/FollowCamera.h"
#include "framework/helpers/Utils.h"
#include "framework/motion/AnimatorUpdate.h"
#include "framework/ui/Actions.h"
#include "games/stacking/tottlen/TottlenRules.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/packages/RagdollPuppet.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"

using namespace engine;

namespace tottlen {

RigidBody* StackPerson::body() const {
    AnimatorUpdate* a = _animatorUpdate.get();
    return a ? a->rigidbody.get() : nullptr;
}

// initLevel calls this right after instantiating the level and start() calls it again, so the flag
// makes the second call do nothing.
void StackPerson::init() {
    if (_initialized) return;
    _initialized = true;
    _followPoint = transform().find("follow_point");
    _stackParent = transform().find("stack");
    _trail = transform().find("trail");
    _animatorUpdate = getComponent<AnimatorUpdate>();
    if (AnimatorUpdate* a = _animatorUpdate.get()) {
        a->init();
        if (Animator* anim = a->animator.get()) {
            _bodyCollider = anim->gameObject().getComponent<CapsuleCollider>();
            _puppet = anim->gameObject().getComponent<RagdollPuppet>();
        }
    }
    updateFollowPoint();
    updateAnimatorState();
}

void StackPerson::update() {
    // Counted even while he stands still: addBox and removeBox compare this number to tell whether
    // a box came in the same frame.
    ++_frameCount;
    if (!canMove) return;
    Vector3 dir = math::forward;
    isGoLeft = false;
    if (mode == 1 || (Input::getMouseButton(0) && canInteract && !Utils::isPointerOverUI())) {
        dir = math::left;
        isGoLeft = true;
    }
    RigidBody* b = body();
    if (!b) return;
    const Vector3 v = dir * speed;
    // Just x and z are driven; y keeps what physics made of it, so he can still fall. The result
    // is remembered for processCollision.
    _velocity = Vector3(v.x, b->velocity().y, v.z);
    b->setVelocity(_velocity);
}

void StackPerson::updateFollowPoint() {
    const int n = boxCount();
    if (Transform* f = _followPoint.get()) f->setLocalPosition(math::down * rules::followDepth(n));
    if (Camera* cam = Camera::main())
        if (auto* follow = cam->getComponent<FollowCamera>()) {
            follow->setFieldOfView(rules::fieldOfView(n));
            follow->distanceAway = rules::distanceAway(n);
        }
    if (Transform* t = _trail.get()) t->setLocalPosition(math::down * (static_cast<float>(n) - 0.1f));
}

void StackPerson::updateAnimatorState() {
    AnimatorUpdate* a = _animatorUpdate.get();
    if (!a) return;
    if (boxCount() > 0) a->setState(kCarryState);
    else a->resumeAutoUpdate();
}

void StackPerson::resetBoxPosition() {
    Transform* stack = _stackParent.get();
    if (!stack) return;
    int k = 0;
    // Boxes sit at y = 0, -1, -2 and so on in child order. removeBox does not call this, so the
    // remaining boxes keep their places until the next pick.
    for (Transform* box : stack->children()) {
        box->setLocalPosition(math::down * static_cast<float>(k++));
        box->setLocalRotation(math::identity);
    }
}

void StackPerson::addBox(Transform* box) {
    Transform* stack = _stackParent.get();
    if (!box || !stack) return;
    // The remembered frame serves twice: further boxes of this frame stay silent, and removeBox
    // refuses to take one off until the next update.
    if (_addFrameIndex != _frameCount) {
        Utils::playAudio("audio/beng_0");
        Utils::vibrate(0);
        _addFrameIndex = _frameCount;
    }
    box->setParent(stack, true);
    box->setAsLastSibling();
    transform().translate(math::up * rules::kLift, Space::World);
    updateFollowPoint();
    resetBoxPosition();
    updateAnimatorState();
}

bool StackPerson::removeBox(Transform* box) {
    if (_addFrameIndex == _frameCount) return false;
    Transform* stack = _stackParent.get();
    // Only a box of the stack leaves, clicks and reports a knock; the body rubbing a wall does neither.
    if (!box || !stack || box->parent() != stack) return false;
    Utils::playAudio("audio/click");
    // From here the box is a child of the climber's own parent, so the count is already smaller
    // when the two updates below read it.
    box->setParent(transform().parent(), true);
    if (Actions* tween = box->gameObject().getComponent<Actions>()) destroy(tween);
    updateFollowPoint();
    updateAnimatorState();
    return true;
}

void StackPerson::stop() {
    _velocity = Vector3(0);
    if (RigidBody* b = body()) b->setVelocity(Vector3(0));
}

void StackPerson::danceFacingRight() {
    if (AnimatorUpdate* a = _animatorUpdate.get()) {
        a->dance(AnimatorUpdate::DANCE);
        a->updateForward = false;
    }
    transform().setForward(math::right);
}

void StackPerson::Die() {
    stop();
    // canMove must go off as well, or the next update would set the running speed again.
    canMove = false;
    isDead = true;
    AnimatorUpdate* a = _animatorUpdate.get();
    if (a) {
        a->die();
        a->setEnableRagdoll(true);
    }
    // The bones take over from the body's capsule, and the puppet lets go of the clip's pose.
    if (CapsuleCollider* capsule = _bodyCollider.get()) capsule->setEnabled(false);
    if (RagdollPuppet* p = _puppet.get()) p->goLoose();
    if (a) a->throwHead(transform().forward() * -4.0f);
}

void StackPerson::processCollision(const Collision& c) {
    if (_stopCheckCollision || !c.gameObject || c.contacts.empty()) return;
    const int layer = c.gameObject->layer();
    const rules::Layer kind = layer == LayerMask::nameToLayer("road")       ? rules::Layer::Road
                              : layer == LayerMask::nameToLayer("obstacle") ? rules::Layer::Obstacle
                                                                                 : rules::Layer::Other;
    const int impact = rules::impactClass(kind, isGoLeft, c.contacts.front().normal);
    if (impact == 0) return;
    Collider* mine = c.contacts.front().thisCollider ? c.contacts.front().thisCollider : c.thisCollider;
    Ref<Collider> keep(mine);
    if (mine && removeBox(&mine->transform())) Utils::vibrate(impact);
    // The contact may have changed the body's speed; the velocity of the last update is put back
    // so that he runs on.
    if (RigidBody* b = body()) b->setVelocity(_velocity);
    // A hit on a box ends here even when it was the last one: the stored collider is the box's,
    // not the capsule.
    if (boxCount() > 0 || !keep || keep.get() != _bodyCollider.get()) return;
    // Contacts repeat while they last, so this is set first to let the fall or dance happen once.
    _stopCheckCollision = true;
    if (isBonusState) danceFacingRight();
    else Die();
}

void registerStackPersonTypes() {
    engine::registerType<StackPerson>("tottlen.StackPerson")
        .field("mode", &StackPerson::mode)
        .field("canMove", &StackPerson::canMove)
        .field("isDead", &StackPerson::isDead)
        .field("canInteract", &StackPerson::canInteract)
        .field("isBonusState", &StackPerson::isBonusState)
        .field("speed", &StackPerson::speed)
        .method("init", &StackPerson::init)
        .method("Die", &StackPerson::Die);
}

}  // namespace tottlen
