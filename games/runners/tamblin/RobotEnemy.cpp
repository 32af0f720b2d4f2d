/*
 * Runs one robot from waking to its death as a ragdoll. Waking gathers the parts and puts the
 * robot in its animated form; update then faces and approaches a visible hero and steps a small
 * notice, aim and shoot cycle. A hard enough contact goes through setMode, which reports the death
 * through the callback, hides the arrow and switches to physics. That callback can destroy the
 * robot, so code that continues after it first checks a Ref to itself.
 */
#include "games/runners/tamblin/RobotEnemy.h"

#include "framework/helpers/Utils.h"
#include "framework/motion/AnimatorUpdate.h"
#include "games/runners/tamblin/FRunner.h"
#include "games/runners/tamblin/TamblinRules.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/packages/Highlighter.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace tamblin {

Transform* RobotEnemy::character() const { return transform().find("character"); }

void RobotEnemy::init() {
    if (_initialized) return;
    _initialized = true;
    if (Transform* a = transform().find("Arrow")) _arrow = &a->gameObject();
    // The rig and the animator sit on the figure below the root.
    _bodyIK = gameObject().getComponentInChildren<FullBodyIK>(true);
    _rigidbody = getComponent<RigidBody>();
    _collider = getComponent<CapsuleCollider>();
    _animator = gameObject().getComponentInChildren<Animator>(true);
    _animatorUpdate = getComponent<AnimatorUpdate>();
    // The hero may not exist yet when a robot wakes, since the level is built before him; hero()
    // repeats the search later.
    _runner = GameObject::find(kHeroPath);
    // Both calls work on the references fetched above, so they must come after them.
    setEnableRagdoll(false);
    setIKType(0);
    transform().setLocalRotation(math::angleAxis(static_cast<float>(Random::range(0, 360)), math::up));
}

void RobotEnemy::start() {
    if (_mode == 1) setEnableRagdoll(true);
}

GameObject* RobotEnemy::hero() {
    GameObject* g = _runner.get();
    // An object already being destroyed counts as gone, and the search is made again; the result
    // is null if that finds no usable hero either.
    if (!g || g->destroying()) {
        _runner = GameObject::find(kHeroPath);
        g = _runner.get();
        if (g && g->destroying()) g = nullptr;
    }
    return g;
}

bool RobotEnemy::canSee(const Vector3& target) const {
    const Vector3 p = transform().position();
    // The limit itself is out of sight, and the negated test also rejects a distance that is not a
    // number.
    if (!(math::distance(p, target) < canSeeDistance)) return false;
    return Utils::canSeeBetweenPositions(p, target, static_cast<int>(LayerMask::getMask({"Default", "obstacle"})));
}

// Facing and walking happen in every frame with sight, while waitTime holds back only the state
// steps. The cycle is: state 0 sees the hero and waits 2 s, state 1 waits 0.5 s, state 2 fires and
// returns to 0, so shots come about 2.5 s apart plus a few frames. Sight is tested again at the
// moment of firing; if it is lost, the shot is dropped and the cycle starts over.
void RobotEnemy::update() {
    if (_mode != 0 || !enableShoot) return;
    GameObject* runner = hero();
    const Vector3 target = runner ? runner->transform().position() : Vector3(0);
    const Vector3 p = transform().position();
    const bool seen = canSee(target);
    if (seen) {
        // The target is taken at the robot's own height, so it turns without tilting; the distance
        // test below avoids looking at its own position.
        const Vector3 level(target.x, p.y, target.z);
        if (math::distance(level, p) > 1e-4f) transform().lookAt(level);
        if (_animatorUpdate) _animatorUpdate->aimIdle();
        if (RigidBody* body = _rigidbody.get(); body && !body->isKinematic)
            body->setVelocity(rules::unitOrZero(level - p) * kWalkSpeed);
    }
    if (waitTime > 0) {
        waitTime -= Time::deltaTime();
        if (waitTime < 0) waitTime = 0;
        return;
    }
    switch (_state) {
        case 0:
            if (seen) {
                _state = 1;
                waitTime = kNoticeWait;
            }
            break;
        case 1:
            _state = 2;
            waitTime = kAimWait;
            break;
        case 2:
            if (runner && seen) shoot(runner->transform().position());
            _state = 0;
            break;
        default: _state = 0; break;
    }
}

// The arms are raised even when no bullet is set. The bullet is a copy placed under the robot's
// parent, so it does not move with the robot and goes when that parent is destroyed.
void RobotEnemy::shoot(const Vector3& pos) {
    setIKType(1);
    GameObject* proto = bullet.get();
    if (!proto) return;
    GameObject* b = instantiate(*proto, transform().parent(), true);
    if (!b) return;
    b->setActive(true);
    Transform* point = transform().find("bullet_point");
    b->transform().setPosition(point ? point->position() : transform().position());
    // At 6 units per second, 15 s lets a free shot travel about 90 units.
    destroy(b, kBulletLife);
    const Vector3 from = b->transform().position();
    if (auto* body = b->getComponent<RigidBody>())
        body->setVelocity(rules::unitOrZero(Vector3(pos.x, from.y, pos.z) - from) * kBulletSpeed);
}

// Mode 1 is death. _mode is written before the callback runs, so a nested or repeated call does
// not report the same robot twice, though a repeat still applies the ragdoll again. Other values
// are only stored and do not bring back the animated form.
void RobotEnemy::setMode(int mode) {
    if (mode == 1) {
        if (_mode != 1) {
            _mode = 1;
            // Taken before the call: the callback may end the level and destroy this robot.
            auto callback = _callback;
            Ref<RobotEnemy> self(this);
            if (callback) callback();
            if (!self) return;
        }
        showArrow(false);
        setEnableRagdoll(true);
        return;
    }
    _mode = mode;
}

// Switches between two exclusive forms. Enabled: the limbs' bodies and colliders are live, while
// the root body is kinematic and the animator, IK and capsule are off. Disabled: the reverse.
void RobotEnemy::setEnableRagdoll(bool enabled) {
    RigidBody* own = _rigidbody.get();
    for (RigidBody* b : gameObject().getComponentsInChildren<RigidBody>(true))
        if (b != own) b->isKinematic = !enabled;
    for (Collider* c : gameObject().getComponentsInChildren<Collider>(true)) c->setEnabled(enabled);
    if (Animator* a = _animator.get()) a->setEnabled(!enabled);
    if (own) {
        own->isKinematic = enabled;
        if (enabled) own->setVelocity(Vector3(0));
    }
    // Must follow the loop over all colliders, which has just given the capsule the same state as
    // the limbs.
    if (CapsuleCollider* c = _collider.get()) c->setEnabled(!enabled);
    if (FullBodyIK* ik = _bodyIK.get()) ik->setEnabled(!enabled);
}

void RobotEnemy::showArrow(bool show) {
    if (GameObject* a = _arrow.get()) a->setActive(show);
}

// Only the second entry of deadMaterial is used. Each renderer gets as many grey copies as it has
// material slots, at least one: three slots give three copies. Without a grey material the colours
// stay and only the highlighter goes off.
void RobotEnemy::setSkinGray() {
    std::shared_ptr<Material> grey = deadMaterial.size() > 1 ? deadMaterial[1] : nullptr;
    if (grey)
        if (Transform* ch = character())
            for (Renderer* r : ch->gameObject().getComponentsInChildren<Renderer>(true))
                r->setSharedMaterials(std::vector<std::shared_ptr<Material>>(std::max<std::size_t>(
                                                                                 r->sharedMaterials.size(), 1),
                                                                             grey));
    if (auto* h = getComponent<Highlighter>()) h->setEnabled(false);
}

// Type 1 gives the hands full IK weight and type 0 none; other types change nothing.
void RobotEnemy::setIKType(int type) {
    FullBodyIK* ik = _bodyIK.get();
    if (!ik || (type != 0 && type != 1)) return;
    const float w = type == 1 ? 1.0f : 0.0f;
    ik->setIKPositionWeight(w);
    FullBodyIK::setWeights(ik->leftHandEffector, w, w);
    FullBodyIK::setWeights(ik->rightHandEffector, w, w);
}

// Contacts with things that have no rigid body, such as fixed walls, are ignored. An impulse of
// exactly 1 does not kill; the layer "person" kills at any strength and is looked for on both the
// touched object and its body's object, which may differ.
void RobotEnemy::onCollisionEnter(const Collision& collision) {
    if (!collision.rigidbody || !collision.gameObject) return;
    // The hero's own contact rule decides a touch between him and a robot: the robot falls, uncounted.
    if (collision.rigidbody->gameObject().getComponentInParent<FRunner>()) return;
    const bool person = collision.gameObject->layer() == LayerMask::nameToLayer("person") ||
                        collision.rigidbody->gameObject().layer() == LayerMask::nameToLayer("person");
    if (math::magnitude(collision.impulse) > kDeathImpulse || person) {
        Ref<RobotEnemy> self(this);
        setMode(1);
        if (self) setSkinGray();
    }
}

void registerRobotEnemyTypes() {
    engine::registerType<RobotEnemy>("tamblin.RobotEnemy")
        .field("bullet", &RobotEnemy::bullet)
        .field("deadMaterial", &RobotEnemy::deadMaterial)
        .field("enableShoot", &RobotEnemy::enableShoot)
        .field("canSeeDistance", &RobotEnemy::canSeeDistance)
        .field("waitTime", &RobotEnemy::waitTime);
}

}  // namespace tamblin
