/*
 * Places the pickup over the ground and hands its colour to the first runner that touches it. It
 * is switched off, not destroyed, so the race set-up can bring it back by making it active.
 */
#include "games/runners/fistrel/BalloonTrigger.h"

#include "games/runners/fistrel/Balloon.h"
#include "games/runners/fistrel/Runner.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace fistrel {

void BalloonTrigger::start() {
    if (_placed) return;
    _placed = true;
    _mat = Material::load(Balloon::COLOR_FOLDER + std::to_string(Random::range(0, Balloon::COLOR_COUNT)));
    if (auto* r = getComponent<Renderer>(); r && _mat) r->setSharedMaterial(_mat);
    RaycastHit hit;
    // Ground at y 3 puts the pickup at y 5; when the ray hits nothing it stays where it was.
    if (Physics::raycast(transform().position(), math::down, hit)) transform().setPosition(hit.point + math::up * 2.0f);
}

void BalloonTrigger::onTriggerEnter(Collider& other) {
    // Used up already in this step by the other racer.
    if (!gameObject().activeSelf()) return;
    auto* runner = other.gameObject().getComponent<Runner>();
    if (!runner) return;
    // Switching off comes before the runner reacts, so a second contact in the same step is turned
    // away by the check above.
    gameObject().setActive(false);
    runner->playCollectAnimation(transform().position() + math::up * 0.5f, _mat);
    runner->updateUI();
}

void BalloonTrigger::resetScale() { transform().setLocalScale(Vector3(1)); }

void registerBalloonTriggerTypes() {
    registerType<BalloonTrigger>("BalloonTrigger").method("resetScale", &BalloonTrigger::resetScale);
}

}  // namespace fistrel
