/*
 * Moves a balloon by overwriting its body's velocity and stretches a separate rope object between
 * balloon and holder. init() reads the holder from the joint and must come first; after that
 * fixedUpdate() drives the body and lateUpdate() redraws the rope from the frame's final
 * positions. The rope is not a child of the balloon, so its clean-up is explicit.
 */
#include "games/runners/fistrel/Balloon.h"

#include <cmath>

#include "framework/helpers/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace fistrel {

bool Balloon::presetVelocity(int state, Vector3& out) {
    switch (state) {
        case 1: out = Vector3(0, 1, 8); return true;
        case 2: out = Vector3(0, 15, 10); return true;
        case 3: out = Vector3(0, -5, 8.5f); return true;
        case 4: out = Vector3(0, 1, 0); return true;
        case 5: out = Vector3(0, 25, 10); return true;
        default: return false;
    }
}

void Balloon::init() {
    // start() calls init() again after a creator has done so; without this guard the colour would
    // be drawn anew and the state would fall back to 5.
    if (_initialized) return;
    _initialized = true;
    joint = getComponent<ConfigurableJoint>();
    if (joint && joint->connectedBody) _personHand = &joint->connectedBody->gameObject();
    if (Transform* line = transform().find("line")) {
        // Detached, the rope no longer inherits the balloon's turning and scale. It also no longer
        // dies with it, which is why onDestroy() removes it.
        line->setParent(nullptr, true);
        _line = &line->gameObject();
    }
    if (Transform* p = transform().find("line_point")) _linePoint = &p->gameObject();
    _rigidbody = getComponent<RigidBody>();
    _mode = 2;
    setMaterial(Material::load(COLOR_FOLDER + std::to_string(Random::range(0, COLOR_COUNT))));
    setBalloonState(5);
}

void Balloon::setMaterial(std::shared_ptr<Material> m) {
    if (!m) return;
    if (Transform* b = transform().find("balloon"))
        if (auto* r = b->gameObject().getComponent<Renderer>()) r->setSharedMaterial(std::move(m));
}

void Balloon::setBalloonState(int state) {
    _state = state;
    Vector3 v;
    if (presetVelocity(state, v)) _velocity = v;
}

void Balloon::fixedUpdate() {
    // Setting the velocity each step keeps gravity and pulls from building up. State 2 with a
    // multiplier of 2 gives (0, 30, 20).
    if (_mode == 2 && _rigidbody) _rigidbody->setVelocity(_velocity * speedMutilplier);
}

void Balloon::hideRope() {
    _ropeEnabled = false;
    if (_line) _line->setActive(false);
}

void Balloon::lateUpdate() {
    if (!_ropeEnabled) return;
    GameObject* hand = _personHand.get();
    Transform* line = _line ? &_line->transform() : nullptr;
    if (!line || !_linePoint) return;
    // The holder can go first (a shooter's cage, a destroyed racer): the rope then has no end to reach.
    if (!hand || hand->destroying()) {
        hideRope();
        return;
    }
    Vector3 from = _linePoint->transform().position();
    Vector3 to = hand->transform().position();
    line->setPosition(from);
    Vector3 s = line->localScale();
    float d = glm::length(to - from);
    // The length goes into the z scale, so a gap of 3 gives a scale of 3; a distance that is not
    // finite collapses the rope to zero.
    line->setLocalScale(Vector3(s.x, s.y, std::isfinite(d) ? d : 0.0f));
    line->lookAt(to + math::up * 0.1f);
}

void Balloon::releaseRope() {
    hideRope();
    if (joint) engine::destroy(joint.get());
    joint.reset();
}

void Balloon::explode(bool sound) {
    if (Transform* c = transform().find("confetti")) {
        GameObject& confetti = c->gameObject();
        // The burst must leave the balloon before the balloon is destroyed, or it would vanish
        // with it. It then gets 2 seconds of its own.
        c->setParent(nullptr, true);
        confetti.setActive(true);
        if (auto* ps = confetti.getComponent<ParticleSystem>()) ps->play();
        engine::destroy(&confetti, 2);
    }
    if (sound) Utils::playAudio(EXPLODE_SOUND, false, 1);
    engine::destroy(&gameObject());
}

void Balloon::onDestroy() {
    if (_line) engine::destroy(_line.get());
}

void registerBalloonTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerType<Balloon>("Balloon")
        .field("joint", &Balloon::joint)
        .field("speedMutilplier", &Balloon::speedMutilplier)
        .method("init", &Balloon::init)
        .method("releaseRope", &Balloon::releaseRope)
        .method("setBalloonState", &Balloon::setBalloonState);
}

}  // namespace fistrel
