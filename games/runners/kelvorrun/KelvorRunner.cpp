/*
 * Drives a runner's body and lance. The physics step turns the latched pointer into a velocity,
 * but only for a living player runner that has begun and not been stopped. poleCount decides the
 * lance and _poles is what was built from it, so pickups, drops and bridges change the count and
 * then call updatePoles, which rebuilds the whole row. Poles that must outlive a rebuild are first
 * moved out from under the lance. A trigger contact can end in a pickup or in die, which sheds the
 * lance and swaps the animated figure for a ragdoll.
 */
#include "games/runners/kelvorrun/KelvorRunner.h"

#include <cmath>

#include "framework/helpers/Utils.h"
#include "framework/motion/AnimatorUpdate.h"
#include "framework/motion/RunnerGrip.h"
#include "games/runners/kelvorrun/KelvorRules.h"
#include "games/runners/kelvorrun/PolePile.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/packages/FullBodyIK.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace kelvorrun {

namespace {

// Bounds of what a template prototype draws. Prototypes never run, so this walks the objects that would
// be active and the renderers that would be enabled.
bool templateBounds(const GameObject& g, math::Bounds& box, bool& any) {
    if (!g.activeSelf()) return any;
    for (Renderer* r : g.getComponents<Renderer>()) {
        if (!r->enabled()) continue;
        // The first renderer sets the box instead of growing it, because an empty starting box
        // would pull its own position into the result.
        if (any) box.encapsulate(r->bounds());
        else box = r->bounds();
        any = true;
    }
    for (Transform* c : g.transform().children()) templateBounds(c->gameObject(), box, any);
    return any;
}

}  // namespace

Transform* KelvorRunner::character() const { return transform().find("character"); }
Transform* KelvorRunner::kelvorParent() const { return transform().find("kelvor_parent"); }
Transform* KelvorRunner::head() const {
    Transform* ch = character();
    return ch ? ch->findInDescendants("Stickman_heads_sphere") : nullptr;
}

void KelvorRunner::stop() {
    // fixedUpdate returns early on this flag; without it the next step would write the forward
    // speed again.
    _stopped = true;
    // Standing still means no slide carried over from the run.
    if (_rigidbody && !_rigidbody->isKinematic) _rigidbody->setVelocity(Vector3(0));
}

void KelvorRunner::start() {
    _collider = getComponent<CapsuleCollider>();
    _rigidbody = getComponent<RigidBody>();
    _animatorUpdate = getComponent<AnimatorUpdate>();

    // A template that draws nothing measurable keeps the default length rather than a zero one.
    if (GameObject* pole = Resources::loadTemplate(kPoleTemplate)) {
        math::Bounds b;
        bool any = false;
        if (templateBounds(*pole, b, any)) {
            float z = b.size().z;
            if (z > 1e-4f && std::isfinite(z)) _poleLength = z;
        }
    }

    if (Transform* ch = character()) {
        _animator = ch->gameObject().getComponent<Animator>();
        _bodyIK = ch->gameObject().getComponent<FullBodyIK>();
        for (const char* n : {"right_arm_target", "right_arm_target_1"})
            if (Transform* t = ch->find(n)) _rightArmTargets.push_back(t->localPosition());
    }

    Transform* lance = kelvorParent();
    if (lance) lance->setLocalScale(Vector3(rules::inverseScale(transform().localScale().z)));

    // These calls work through what was gathered above: the ragdoll switch through the cached
    // body, capsule and animator, the grip through the arm targets, the lance through the pole
    // length.
    setEnableRagdoll(false);
    setIKType(2);
    updatePoles();

    // isEnemy has to be set before start runs; set later, the lance would stay high and the head
    // would keep its own material.
    if (isEnemy) {
        if (lance) lance->setPosition(lance->position() + math::down * 0.5f);
        if (Transform* head = this->head())
            if (auto* r = head->gameObject().getComponent<Renderer>(); r && materials.size() > 1)
                r->setSharedMaterial(materials[1]);
        // The hand follows the lowered lance.
        for (Vector3& p : _rightArmTargets) p += math::down * 0.5f;
        // Applied a second time because the earlier call came before the targets were lowered.
        setIKType(2);
    }
}

void KelvorRunner::latchPointer() {
    long frame = Time::frameCount();
    if (frame == _pointerFrame) return;
    _pointerFrame = frame;
    Canvas* canvas = Utils::getCanvas();
    RectTransform* rect = canvas ? canvas->getComponent<RectTransform>() : nullptr;
    auto canvasPoint = [&] {
        Vector3 m = Input::mousePosition();
        return Utils::ScreenPtToRectPoint(Vector2(m.x, m.y), rect, nullptr);
    };
    // The press point stays put until the next press, so steering follows the total offset of the
    // drag and not the movement of the last frame.
    if (Input::getMouseButtonDown(0)) _downPoint = Vector3(canvasPoint(), 0);
    _held = Input::getMouseButton(0);
    if (_held) _pointerPoint = canvasPoint();
}

void KelvorRunner::update() {
    if (!isEnemy && !isDead) latchPointer();
}

void KelvorRunner::fixedUpdate() {
    if (isEnemy || isDead || _stopped || !_rigidbody) return;
    latchPointer();
    float dt = Time::fixedDeltaTime();
    // The vertical speed is kept so that a fall goes on. The forward speed scales with the step:
    // at 0.02 s it is 10 units per second. Sideways speed starts at 0, so letting go of the
    // pointer ends the steering.
    Vector3 v(0, _rigidbody->velocity().y, 500.0f * dt);
    if (_held) v.x = rules::sidewaysSpeed(_pointerPoint.x - _downPoint.x);
    if (isTouchWall) {
        _speedAddtion = rules::speedBonus(_speedAddtion, dt);
        v.z += _speedAddtion;
    }
    _rigidbody->setVelocity(v);
}

void KelvorRunner::onTriggerEnter(Collider& other) { proccessCollision(other); }

void KelvorRunner::proccessCollision(Collider& other) {
    if (isDead) return;
    GameObject& obj = other.gameObject();
    // Something picked up earlier in this step is gone already.
    if (!obj.activeInHierarchy() || obj.destroying()) return;
    // A pole with a runner of the other side above it belongs to a carried lance and kills on
    // touch. A dropped pole hangs under the runner's parent instead, so it has no such owner and
    // counts as a pickup.
    if (obj.name() == "pole") {
        KelvorRunner* owner = obj.getComponentInParent<KelvorRunner>();
        if (owner && owner->isEnemy != isEnemy) {
            die();
            return;
        }
        if (isEnemy) return;
        poleCount += 1;
    } else {
        auto* pile = obj.getComponent<PolePile>();
        if (!pile || pile->used) return;
        pile->used = true;
        poleCount += pile->poleNumber;
    }
    updatePoles();
    obj.setActive(false);
    engine::destroy(&obj);
}

void KelvorRunner::setPoleMaterial(GameObject& pole, std::size_t slot) {
    if (slot >= materials.size()) return;
    if (auto* r = pole.getComponent<Renderer>()) r->setSharedMaterial(materials[slot]);
}

void KelvorRunner::updatePoles() {
    Transform* lance = kelvorParent();
    _poles.clear();
    if (!lance) return;
    Utils::DestroyAllChildren(lance, false);
    GameObject* proto = Resources::loadTemplate(kPoleTemplate);
    if (!proto) return;
    for (int i = 0; i < poleCount; ++i) {
        GameObject* pole = instantiate(*proto, lance);
        if (!pole) break;
        pole->setName("pole");
        // With a pole length of 0.2, three poles sit at 0, 0.2 and 0.4 along the lance, so the
        // highest index is the tip.
        pole->transform().setLocalPosition(math::forward * (_poleLength * static_cast<float>(i)));
        pole->setActive(true);
        setPoleMaterial(*pole, isEnemy ? 1 : 0);
        _poles.emplace_back(pole);
    }
}

void KelvorRunner::dropPoles(int count, std::optional<std::string> name) {
    count = rules::dropCount(count, static_cast<int>(_poles.size()));
    Transform* parent = transform().parent();
    for (int k = 0; k < count; ++k) {
        // Taken from the tip backwards: with five poles and a count of two, indices 4 and 3 go.
        // The list keeps its size during the loop, so k does the stepping.
        GameObject* pole = _poles[_poles.size() - 1 - static_cast<std::size_t>(k)].get();
        if (!pole) continue;
        pole->transform().setParent(parent, true);
        setPoleMaterial(*pole, 0);
        auto* body = pole->addComponent<RigidBody>();
        if (body) body->setAngularVelocity(math::up * 10.0f);
        if (name) pole->setName(*name);
    }
    // Lowered before the rebuild, or updatePoles would put the dropped poles back on the lance.
    poleCount -= count;
    updatePoles();
}

void KelvorRunner::startMakePoleRoad(float length, const Vector3& start) {
    int n = rules::bridgePoleCount(length, _poleLength, static_cast<int>(_poles.size()));
    poleCount -= n;
    // The near edge of the gap. With length 1, start at z 10 and poles of 0.2, the base is z 9 and
    // the first poles go to 9.1 and 9.3, each half a length into its own stretch.
    Vector3 base = start + math::back * length;
    Transform* parent = transform().parent();
    for (int i = 0; i < n; ++i) {
        GameObject* pole = _poles[_poles.size() - 1 - static_cast<std::size_t>(i)].get();
        if (!pole) continue;
        pole->setName("pole_road");
        pole->transform().setParent(parent, true);
        pole->transform().setPosition(base + math::forward * (_poleLength * static_cast<float>(i) + _poleLength / 2));
    }
    updatePoles();
}

void KelvorRunner::dance() {
    transform().lookAt(transform().position() + math::back * 10.0f);
    if (_animatorUpdate) _animatorUpdate->dance(AnimatorUpdate::DANCE);
    setIKType(0);
}

void KelvorRunner::clearConstraints() {
    if (_rigidbody) _rigidbody->constraints = RigidbodyConstraints::None;
}

void KelvorRunner::die() {
    if (isDead) return;
    // Set before anything else, so a second hit returns at once and neither drops poles nor
    // schedules the ragdoll again.
    isDead = true;
    dropPoles(poleCount);
    setIKType(0);
    if (!isEnemy) {
        clearConstraints();
        setEnableRagdoll(true);
        return;
    }
    if (_animatorUpdate) _animatorUpdate->die();
    if (Transform* head = this->head())
        if (auto* r = head->gameObject().getComponent<Renderer>(); r && materials.size() > 2)
            r->setSharedMaterial(materials[2]);
    // The enemy's death animation gets 0.2 s to play, since the ragdoll switches the animator off.
    Utils::runDelay(this, [this] {
        clearConstraints();
        setEnableRagdoll(true);
    }, 0.2f);
}

// Two sets of physics trade places: the bodies and colliders below "character", and the runner's
// own body and capsule. One set is released while the other is held. The animator goes off with
// the ragdoll, as it would otherwise keep posing the bones that physics moves.
void KelvorRunner::setEnableRagdoll(bool enabled) {
    if (Transform* ch = character()) {
        for (RigidBody* b : ch->gameObject().getComponentsInChildren<RigidBody>(true)) b->isKinematic = !enabled;
        for (Collider* c : ch->gameObject().getComponentsInChildren<Collider>(true)) c->setEnabled(enabled);
    }
    if (_animator) _animator->setEnabled(!enabled);
    if (_rigidbody) _rigidbody->isKinematic = enabled;
    if (_collider) _collider->setEnabled(!enabled);
}

void KelvorRunner::setIKType(int type) { applyGripType(_bodyIK.get(), type, _rightArmTargets); }

void registerKelvorRunnerTypes() {
    engine::registerType<KelvorRunner>("KelvorRunner")
        .field("isEnemy", &KelvorRunner::isEnemy)
        .field("poleCount", &KelvorRunner::poleCount)
        .field("isDead", &KelvorRunner::isDead)
        .field("isTouchWall", &KelvorRunner::isTouchWall)
        .field("materials", &KelvorRunner::materials)
        .method("begin", &KelvorRunner::begin)
        .method("stop", &KelvorRunner::stop)
        .method("dance", &KelvorRunner::dance)
        .method("die", &KelvorRunner::die)
        .method("updatePoles", &KelvorRunner::updatePoles);
}

}  // namespace kelvorrun
