/*
 * Keeps one bullet at the launcher's own pose and fires it at a point. inflectTheBullet creates
 * the bullet when none is held and grows its balloon on each call; shootToPosition does nothing
 * until that has happened. After a shot the bullet's own physics step moves it.
 */
#include "games/shooting/popwick/BallGun.h"

#include "games/runners/fistrel/Balloon.h"
#include "games/shooting/popwick/BallBullet.h"
#include "games/shooting/popwick/Bow.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/RigidBody.h"

using namespace engine;

namespace popwick {

void BallGun::fixedUpdate() {
    if (!_bullet) return;
    _bullet->transform().setPosition(transform().position());
    _bullet->transform().setRotation(transform().rotation());
}

void BallGun::inflectTheBullet() {
    if (!_bullet) {
        GameObject* proto = Resources::loadTemplate(Bow::BULLET_TEMPLATE);
        GameObject* g = proto ? instantiate(*proto, transform().position(), Quaternion(1, 0, 0, 0)) : nullptr;
        BallBullet* b = g ? g->getComponent<BallBullet>() : nullptr;
        if (!b) return;
        _bullet = b;
        b->init();
    }
    _bullet->inflectBalloon();
}

void BallGun::shootToPosition(const Vector3& p) {
    BallBullet* b = _bullet.get();
    if (!b) return;
    b->transform().lookAt(p);
    if (RigidBody* body = b->_rigidbody.get()) {
        // Cleared first: a kinematic body is not driven by its velocity, and the bullet treats the
        // flag as still being held.
        body->isKinematic = false;
        // Normalized, so a target 20 away is approached at the same speed as one 2 away.
        body->setVelocity(math::normalized(p - transform().position()) * SPEED);
    }
    if (fistrel::Balloon* balloon = b->getBalloon()) balloon->setVelocity(Vector3(0));
    // Letting go stops fixedUpdate from pulling the bullet back and makes the next inflation
    // create a new one.
    _bullet.reset();
}

void registerBallGunTypes() {
    registerType<BallGun>("popwick.BallGun")
        .method("inflectTheBullet", &BallGun::inflectTheBullet);
}

}  // namespace popwick
