/*
 * Runs the bow: it holds and inflates a bullet, launches it at the upgraded speed and animates the
 * string and the arrow shown on it. The bullet follows the emitter in the physics step, while the
 * two string halves are refitted every frame between their tips and pt3. Firing drops the
 * reference to the bullet, so the next inflectTheBullet call starts another.
 */
#include "games/shooting/popwick/Bow.h"

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/Actions.h"
#include "games/runners/fistrel/Balloon.h"
#include "games/shooting/popwick/BallBullet.h"
#include "games/shooting/popwick/PopwickRules.h"
#include "platform/assets/Resources.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/RigidBody.h"

using namespace engine;

namespace popwick {

// Also refreshes _speedLevel, which counts from one: a clamped level of 0 is kept there as 1 but
// passed to shotSpeed as 0.
float Bow::getSpeedByLevel() {
    int level = rules::clampLevel(GlobalData::intByKey(rules::kSpeedLevelKey, 0));
    _speedLevel = level + 1;
    return rules::shotSpeed(level);
}

BallBullet* Bow::heldBullet() const { return _bullet.get(); }

void Bow::draw() {
    if (arrow) arrow->gameObject().setActive(true);
    if (Actions* a = pt3 ? pt3->gameObject().getComponent<Actions>() : nullptr) {
        a->duration = 0.2f;
        a->runAction(false, [](Actions&) {});
    }
}

void Bow::shoot() {
    if (Actions* a = pt3 ? pt3->gameObject().getComponent<Actions>() : nullptr) {
        a->duration = 0.2f;
        // The callback holds its own Ref and not the bow, so it stays valid if the bow or the
        // arrow is gone when the action ends.
        Ref<Transform> shown = arrow;
        a->runAction(true, [shown](Actions&) {
            if (shown) shown->gameObject().setActive(false);
        });
    }
}

void Bow::setArrowMode(int mode) {
    _arrowMode = mode;
    if (arrow)
        if (Transform* ball = arrow->find("ball")) ball->gameObject().setActive(mode == 0);
}

void Bow::inflectTheBullet() {
    if (!_bullet) {
        GameObject* proto = Resources::loadTemplate(BULLET_TEMPLATE);
        GameObject* g = proto ? instantiate(*proto, transform().position(), Quaternion(1, 0, 0, 0)) : nullptr;
        BallBullet* b = g ? g->getComponent<BallBullet>() : nullptr;
        if (!b) return;
        _bullet = b;
        b->init();
        // Has to precede the inflation, which skips the balloon in arrow mode. The mode is handed
        // over at creation, so a later setArrowMode leaves a held bullet unchanged.
        if (_arrowMode == 1) b->setArrowMode(1);
    }
    _bullet->inflectBalloon();
}

void Bow::shootToPosition(const Vector3& position) {
    BallBullet* b = _bullet.get();
    if (!b) return;
    // Read at each shot, so a speed upgrade counts from the next one.
    float speed = getSpeedByLevel();
    _speedRate = speed;
    b->showTrail(true);
    b->transform().lookAt(position);
    if (RigidBody* body = b->_rigidbody.get()) {
        body->isKinematic = false;
        body->setVelocity(math::normalized(position - transform().position()) * speed);
    }
    if (fistrel::Balloon* balloon = b->getBalloon()) balloon->setVelocity(Vector3(0));
    _bullet.reset();
    Utils::playAudio(SHOOT_SOUND, false, 1);
    shoot();
    draw();
}

// Spans a line between two points by placing it midway and using the distance as its z scale: ends
// at z 0 and 2 put it at 1 with scale 2. The x and y scales keep its thickness.
void Bow::stretch(Transform* line, Transform* tip) {
    if (!line || !tip || !pt3) return;
    Vector3 a = tip->position(), b = pt3->position();
    line->setPosition((a + b) * 0.5f);
    // With the ends together there is no direction to look in, so the old rotation stays.
    if (glm::length(b - a) > 1e-5f) line->lookAt(b);
    Vector3 s = line->localScale();
    line->setLocalScale(Vector3(s.x, s.y, glm::length(b - a)));
}

void Bow::update() {
    stretch(line1.get(), pt1.get());
    stretch(line2.get(), pt2.get());
}

void Bow::fixedUpdate() {
    BallBullet* b = _bullet.get();
    if (!b || !emitter) return;
    b->transform().setPosition(emitter->position());
    b->transform().setRotation(emitter->rotation());
}

void registerBowTypes() {
    registerType<Bow>("popwick.Bow")
        .field("pt1", &Bow::pt1)
        .field("pt2", &Bow::pt2)
        .field("pt3", &Bow::pt3)
        .field("line1", &Bow::line1)
        .field("line2", &Bow::line2)
        .field("arrow", &Bow::arrow)
        .field("emitter", &Bow::emitter);
}

}  // namespace popwick
