/*
 * Ties the hero's parts together: init looks them up once, and setEnableRagdoll switches them as a
 * set between alive and fallen. While alive, update turns finger press and release into arm poses
 * and keeps the marker on shootDirection, which setForceTargetPosition derives from the same point
 * it hands to ForcePower. A deadly contact leads to die, after which _isRagdoll makes update,
 * contacts and a second die return at once. The cached handles are empty until init has run, so it
 * has to come before the other calls.
 */
#include "games/runners/tamblin/FRunner.h"

#include "framework/motion/RunnerGrip.h"
#include "games/runners/tamblin/ForcePower.h"
#include "games/runners/tamblin/MoveController.h"
#include "games/runners/tamblin/RobotEnemy.h"
#include "games/runners/tamblin/TamblinRules.h"
#include "platform/animation/Animator.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ParticleSystem.h"

using namespace engine;

namespace tamblin {

Transform* FRunner::character() const { return transform().find("character"); }

ForcePower* FRunner::getPowerComponent() const { return _power.get(); }

void FRunner::init() {
    // start also calls init, so an owner may call it earlier; a second run would append the arm
    // targets again and stand a dead hero back up.
    if (_initialized) return;
    _initialized = true;
    _rigidbody = getComponent<RigidBody>();
    _collider = getComponent<CapsuleCollider>();
    _power = getComponent<ForcePower>();
    _moveController = getComponent<MoveController>();
    if (Transform* ch = character()) {
        _animator = ch->gameObject().getComponent<Animator>();
        _bodyIK = ch->gameObject().getComponent<FullBodyIK>();
        for (const char* n : {"right_arm_target", "right_arm_target_1"})
            if (Transform* t = ch->find(n)) _rightArmTargets.push_back(t->localPosition());
    }
    // Has to follow the lookups, because it switches the parts through the handles filled above.
    setEnableRagdoll(false);
    setIKType(0);
}

void FRunner::setSkin(const std::string& str) {
    Transform* ch = character();
    Transform* geometry = ch ? ch->find("Geometry") : nullptr;
    if (!geometry) return;
    // Everything is hidden first, so a name without a match leaves no skin showing.
    for (Transform* c : geometry->children()) c->gameObject().setActive(false);
    if (Transform* skin = geometry->find(str)) skin->gameObject().setActive(true);
}

void FRunner::setIKType(int type) { applyGripType(_bodyIK.get(), type, _rightArmTargets); }

void FRunner::setEnableRagdoll(bool enabled) {
    _isRagdoll = enabled;
    RigidBody* own = _rigidbody.get();
    if (Transform* ch = character()) {
        for (RigidBody* b : ch->gameObject().getComponentsInChildren<RigidBody>(true)) b->isKinematic = !enabled;
        // While alive the capsule is the hero's only shape; the figure's own shapes catch the fall.
        for (Collider* c : ch->gameObject().getComponentsInChildren<Collider>(true)) c->setEnabled(enabled);
    }
    if (Animator* a = _animator.get()) a->setEnabled(!enabled);
    if (CapsuleCollider* c = _collider.get()) c->setEnabled(!enabled);
    if (ForcePower* p = _power.get()) p->setEnabled(!enabled);
    if (MoveController* m = _moveController.get()) m->setEnabled(!enabled);
    // The hero's own body is the reverse of the figure's: fallen, it is kinematic while the limbs
    // move freely; alive, it moves and the limbs are kinematic.
    if (own) own->isKinematic = enabled;
}

// The power gets the full point, but the direction is level: with the hero at (0, 1, 0) and pos
// (3, 5, 4) the difference used is (3, 0, 4).
void FRunner::setForceTargetPosition(const Vector3& pos) {
    if (ForcePower* p = _power.get()) p->targetPosition = pos;
    const Vector3 me = transform().position();
    const Vector3 d = rules::unitOrZero(Vector3(pos.x, me.y, pos.z) - me);
    // A point right at the hero gives no direction: the last one stays.
    if (d != Vector3(0)) shootDirection = d;
}

void FRunner::updateUILookDirection() {
    GameObject* marker = ui.get();
    if (!marker || shootDirection == Vector3(0)) return;
    marker->transform().lookAt(marker->transform().position() + shootDirection);
}

void FRunner::setInteraction(bool enabled) {
    if (MoveController* m = _moveController.get()) m->enabledInteraction = enabled;
    // Switching off also drops what is held, without throw speed; switching on leaves the power as
    // it is.
    if (!enabled)
        if (ForcePower* p = _power.get()) p->throwAllObjects(false);
}

void FRunner::die() {
    if (_isRagdoll) return;
    // Sets _isRagdoll before anything else runs, so a die reached again from the drop or the
    // callback stops at the guard.
    setEnableRagdoll(true);
    if (ForcePower* p = _power.get()) {
        p->throwAllObjects(false);
        p->setFocePowerCollectEnabled(false);
    }
    if (FullBodyIK* ik = _bodyIK.get()) ik->setEnabled(false);
    if (Transform* wind = transform().find("wind"))
        if (auto* ps = wind->gameObject().getComponent<ParticleSystem>()) ps->stop(true);
    // The callback may destroy this hero, so the handle is made beforehand and checked before
    // members are touched again. The function itself is copied, so replacing _callback while it
    // runs does no harm.
    Ref<FRunner> self(this);
    if (auto callback = _callback) callback();
    if (!self) return;
    if (Transform* t = transform().find("objects/ui_obj")) t->gameObject().setActive(false);
}

void FRunner::update() {
    if (_isRagdoll) return;
    if (Input::getMouseButtonDown(0)) setIKType(2);
    // Tested after the press, so a press and release within one frame end with the arms down.
    if (Input::getMouseButtonUp(0)) setIKType(0);
    updateUILookDirection();
}

void FRunner::onCollisionEnter(const Collision& collision) {
    if (_isRagdoll || !collision.gameObject) return;
    GameObject* other = collision.gameObject;
    if (auto* robot = other->getComponent<RobotEnemy>()) {
        robot->setEnableRagdoll(true);
        die();
    } else if (other->layer() == LayerMask::nameToLayer("rocket")) {
        // Bullet::onCollisionEnter may answer the same contact and destroy the object first, hence
        // the check.
        if (!other->destroying()) destroy(other);
        die();
    }
}

void registerFRunnerTypes() {
    engine::registerType<FRunner>("tamblin.FRunner")
        .field("ui", &FRunner::ui)
        .field("shootDirection", &FRunner::shootDirection);
}

}  // namespace tamblin
