#include "games/shooting/popwick/Killer.h"

#include <algorithm>

#include "framework/helpers/Utils.h"
#include "games/runners/fistrel/Balloon.h"
#include "games/shooting/popwick/BallBullet.h"
#include "platform/animation/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

using namespace engine;

namespace popwick {

Animator* Killer::targetAnimator() const { return _ragdollPuppet.targetAnimator.get(); }

RigidBody* Killer::targetBody() const {
    Animator* a = targetAnimator();
    return a ? a->gameObject().getComponent<RigidBody>() : nullptr;
}

void Killer::setPin(float w) {
    bool wasPinned = _ragdollPuppet.pinned();
    _ragdollPuppet.pinWeight = w;
    bool pinned = _ragdollPuppet.pinned();
    if (pinned == wasPinned) return;
    for (auto& part : _ragdollPuppet.parts)
        if (part) {
            part->isKinematic = pinned;
            if (!pinned) part->setVelocity(Vector3(0));
        }
    // Pinned again after a fall: the pose is taken up from where the body lies now.
    if (pinned)
        if (RigidBody* body = targetBody(); body && !_ragdollPuppet.parts.empty() && _ragdollPuppet.parts[0])
            body->transform().setPosition(_ragdollPuppet.parts[0]->transform().position() -
                                          body->transform().rotation() * _ragdollPuppet.offsets[0]);
}

void Killer::setState(int state) {
    if (Animator* a = targetAnimator()) a->setInteger("state", state);
}

void Killer::start() {
    if (_started) return;
    _started = true;
    if (head) _originPosition = head->position();
    Transform* puppet = transform().find("puppet");
    Transform* target = transform().find("target");
    if (target) _ragdollPuppet.targetAnimator = target->gameObject().getComponent<Animator>();
    if (puppet && target) {
        const int enemy = LayerMask::nameToLayer("enemy");
        for (RigidBody* part : puppet->gameObject().getComponentsInChildren<RigidBody>(true)) {
            if (part->gameObject().layer() != enemy) continue;
            _ragdollPuppet.parts.emplace_back(part);
            _ragdollPuppet.offsets.push_back(target->inverseTransformPoint(part->transform().position()));
            _ragdollPuppet.turns.push_back(math::inverse(target->rotation()) * part->transform().rotation());
            part->isKinematic = true;
        }
    }
    setState(0);
    // The target body walks the puppet; the puppet's parts must not stand on it.
    if (RigidBody* body = targetBody())
        if (auto* own = body->gameObject().getComponent<Collider>())
            for (Collider* c : gameObject().getComponentsInChildren<Collider>(true))
                if (c != own) Physics::ignoreCollision(*own, *c, true);
}

void Killer::fixedUpdate() {
    if (!_ragdollPuppet.pinned()) return;
    Animator* a = targetAnimator();
    if (!a) return;
    Transform& t = a->transform();
    for (std::size_t i = 0; i < _ragdollPuppet.parts.size(); ++i)
        if (RigidBody* part = _ragdollPuppet.parts[i].get()) {
            part->movePosition(t.transformPoint(_ragdollPuppet.offsets[i]));
            part->moveRotation(t.rotation() * _ragdollPuppet.turns[i]);
        }
}

void Killer::onHitByBullet(BallBullet& b) {
    setPin(0.3f);
    _mode = Hit;
    _waitTime = 2;
    fistrel::Balloon* balloon = b.getBalloon();
    float m = balloon ? balloon->speedMutilplier : 0;
    // A bullet without a balloon (or a balloon with no lift) leaves the pin weight as it was.
    if (m > 0) _pinWeight /= m;
}

bool Killer::isStanding() const {
    const int ground = static_cast<int>(LayerMask::getMask({"ground"}));
    for (const auto& foot : feet) {
        if (!foot) continue;
        if (!Utils::isEmptyOnDirection(foot->position(), -foot->forward(), FOOT_RAY, ground)) return false;
    }
    return true;
}

void Killer::update() {
    if (head && !_flyAway && head->position().y - _originPosition.y > FLY_AWAY_RISE) {
        _flyAway = true;
        if (RigidBody* body = targetBody()) body->isKinematic = true;
        _mode = FlownAway;
    }
    if (_waitTime > 0) {
        _waitTime = std::max(0.0f, _waitTime - Time::deltaTime());
        return;
    }
    if (_mode == Hit) {
        setState(10);
        _waitTime = 2;
        _mode = Walking;
        setPin(_pinWeight);
        // The target stands again where the fallen body's first foot lies; without feet it stays.
        Transform* firstFoot = !feet.empty() ? feet.front().get() : nullptr;
        if (Animator* a = targetAnimator(); a && firstFoot) a->transform().setPosition(firstFoot->position());
    } else if (_mode == Walking) {
        if (!moveTarget || !head) return;
        if (!isStanding()) return;
        if (!Utils::canSeeBetweenPositions(head->position(), moveTarget->position(),
                                           static_cast<int>(LayerMask::getMask({"debris"}))))
            return;
        setPin(_pinWeight);
        setState(5);
        if (RigidBody* body = targetBody()) {
            Vector3 v = math::normalized(moveTarget->position() - transform().position()) * WALK_SPEED;
            body->setVelocity(Vector3(v.x, body->velocity().y, v.z));
        }
        Vector3 at = moveTarget->position();
        at.y = transform().position().y;
        transform().lookAt(at);
    }
}

void registerKillerType() {
    registerType<Killer>("popwick.Killer")
        .field("head", &Killer::head)
        .field("feet", &Killer::feet)
        .field("_pinWeight", &Killer::_pinWeight)
        .method("setMode", &Killer::setMode);
}

}  // namespace popwick
