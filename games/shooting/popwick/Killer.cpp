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
#include "platform/packages/RagdollPuppet.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

using namespace engine;

namespace popwick {

Animator* Killer::targetAnimator() const { return _ragdollPuppet ? _ragdollPuppet->targetAnimator() : nullptr; }

RigidBody* Killer::targetBody() const {
    Animator* a = targetAnimator();
    return a ? a->gameObject().getComponent<RigidBody>() : nullptr;
}

bool Killer::isPinned() const { return _ragdollPuppet && _ragdollPuppet->getMode() == RagdollPuppet::Mode::Animated; }

// The puppet pins its parts to a place, not only to a pose: any partial weight would hold a hit attacker
// on the ground against its balloon. It follows the animated pose while the attacker's weight is at
// least 1 and is a loose ragdoll below that.
void Killer::setPin(float w) {
    RagdollPuppet* p = _ragdollPuppet.get();
    if (!p) return;
    if (w >= 1) {
        p->setPinWeight(1);
        p->setMode(RagdollPuppet::Mode::Animated);
    } else if (p->getMode() != RagdollPuppet::Mode::Loose || p->getPinWeight() > 0) {
        p->goLoose();
    }
}

void Killer::setState(int state) {
    if (Animator* a = targetAnimator()) a->setInteger("state", state);
}

void Killer::start() {
    if (_started) return;
    _started = true;
    if (head) _originPosition = head->position();
    if (Transform* puppet = transform().find("puppet")) _ragdollPuppet = puppet->gameObject().getComponent<RagdollPuppet>();
    setState(0);
    // The target body walks the puppet; the puppet's parts must not stand on it.
    if (RigidBody* body = targetBody())
        if (auto* own = body->gameObject().getComponent<Collider>())
            for (Collider* c : gameObject().getComponentsInChildren<Collider>(true))
                if (c != own) Physics::ignoreCollision(*own, *c, true);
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

void registerKillerTypes() {
    registerType<Killer>("popwick.Killer")
        .field("head", &Killer::head)
        .field("feet", &Killer::feet)
        .field("_pinWeight", &Killer::_pinWeight)
        .method("setMode", &Killer::setMode);
}

}  // namespace popwick
