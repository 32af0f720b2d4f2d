/*
 * Turns a standing cup into a stacked one. A trigger contact leads to catchBy, which marks the cup
 * as taken and moves the hopper on top of it; when that move ends, arrived adds the cup to the
 * stack and reports to the canvas. `mode` is the guard for the whole path, and updateMode has to
 * follow each change of it so that colliders and body match.
 */
#include "games/stacking/quibbet/SingleCup.h"

#include <cmath>

#include "framework/helpers/Utils.h"
#include "games/stacking/quibbet/FlipCup.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"

namespace quibbet {

void SingleCup::updateMode() {
    const bool standing = mode == CUPM_NORMAL;
    if (engine::Transform* c0 = transform().find("collider_0")) c0->gameObject().setActive(standing);
    if (engine::Transform* c1 = transform().find("collider_1")) c1->gameObject().setActive(!standing);
    if (standing) {
        Utils::makesureAddComponent<engine::RigidBody>(&gameObject())->isKinematic = true;
    } else if (auto* body = getComponent<engine::RigidBody>()) {
        // The body is gone as soon as this returns; from then on the cup goes where its parent
        // takes it.
        if (engine::Scene* s = gameObject().scene()) s->destroyComponent(body, true);
    }
}

void SingleCup::onTriggerEnter(engine::Collider& other) {
    // The collider may sit on a child of the hopper, so the search goes up through the parents.
    if (FlipCup* cup = other.gameObject().getComponentInParent<FlipCup>()) catchBy(*cup);
}

void SingleCup::catchBy(FlipCup& cup) {
    if (mode != CUPM_NORMAL) return;
    // A hopper in its end sequence is kinematic and catches nothing on its way to the end.
    if (cup._rigidbody && cup._rigidbody->isKinematic) return;
    // Stops the hop, so that no leftover speed works against the move below.
    if (cup._rigidbody) cup._rigidbody->setVelocity(engine::Vector3(0));
    // Set before the move and not when it ends: a second contact during those 0.1 s would
    // otherwise catch and pay again.
    mode = CUPM_STACK;
    updateMode();
    // Along the cup's own up axis, so a tilted cup is mounted along its tilt; an upright one of
    // height 0.1 lifts the target by 0.1.
    const engine::Vector3 to = transform().position() + transform().up() * height;
    engine::Ref<SingleCup> me(this);
    engine::Ref<FlipCup> hopper(&cup);
    Utils::MoveTo(&cup.gameObject(), kCatchMove, to, true, [me, hopper](Actions&) {
        // Either one may be destroyed while the move runs, for instance by a restart.
        if (me && hopper) me->arrived(*hopper);
    });
}

void SingleCup::arrived(FlipCup& cup) {
    cup.addCup(*this);
    if (Actions* pop = Utils::ScaleTo(&gameObject(), kPop, engine::Vector3(1), false)) pop->sinOffset = {1, 0, 1};
    const engine::Vector3 a = transform().position(), b = cup.transform().position();
    const float dx = a.x - b.x, dz = a.z - b.z;
    engine::GameObject* canvas = Utils::getCanvasObject();
    if (canvas && std::sqrt(dx * dx + dz * dz) < kPerfectDistance) canvas->sendMessage("onPerfect");
    if (canvas) canvas->sendMessage("onAddCoins");
    Utils::tipTextWorldSpace(a, "+1", {}, 1, 0);
    Utils::playAudio("audio/beng_0");
}

void SingleCup::onCollisionEnter(const engine::Collision& collision) {
    if (mode != CUPM_NORMAL || !collision.gameObject) return;
    if (!collision.gameObject->getComponentInParent<FlipCup>()) return;
    // Physics takes over and can tip the cup. `mode` stays CUPM_NORMAL, so a knocked-over cup can
    // still be caught.
    if (auto* body = getComponent<engine::RigidBody>()) body->isKinematic = false;
}

void registerSingleCupTypes() {
    engine::registerType<SingleCup>("quibbet.SingleCup")
        // "type" names the component class in scene files, so files set the cup kind under this name.
        .field("cupType", &SingleCup::type)
        .field("height", &SingleCup::height)
        .field("mode", &SingleCup::mode)
        .field("rate", &SingleCup::rate);
}

}  // namespace quibbet
