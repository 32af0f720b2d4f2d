/*
 * Runs the hopping cup: a press sets its velocity, and the stack hanging under `cup_parent` is
 * laid out again on start and after each cup that joins. The stack is simply the children of
 * `cup_parent`, so child order is the shared state: the last child is the bottom cup and the first
 * is the top one, whose height gives totalHeight. At the end of a level showEndAnimation pops the
 * cups and raises the camera, then hands control back through its callback.
 */
#include "games/stacking/quibbet/FlipCup.h"

#include <vector>

#include "framework/cameras/FollowCamera.h"
#include "framework/helpers/Utils.h"
#include "games/stacking/quibbet/SingleCup.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"

using engine::Transform;
using engine::Vector3;

namespace quibbet {

// The cast drops the fraction: four cups of 0.1 give a total height of 0.6, so 1.2 becomes step 1.
int ladderStep(float h) { return static_cast<int>(2.0f * h); }

void FlipCup::start() {
    _rigidbody = engine::Ref<engine::RigidBody>(getComponent<engine::RigidBody>());
    updateCups();
}

void FlipCup::updateCups() {
    if (!cup_parent) return;
    const std::vector<Transform*> cups = cup_parent->children();
    // Running height of the cups already placed; a child without a SingleCup is placed but adds
    // nothing.
    float y = 0;
    for (auto it = cups.rbegin(); it != cups.rend(); ++it) {
        (*it)->setLocalPosition(Vector3(0, y, 0));
        (*it)->setLocalRotation(engine::math::identity);
        if (auto* cup = (*it)->gameObject().getComponent<SingleCup>()) y += cup->height;
    }
}

void FlipCup::addCup(SingleCup& cup) {
    if (!cup_parent) return;
    cup.transform().setParent(cup_parent.get(), true);
    // The new cup is now the last child, so the layout puts it at zero and lifts the others by its
    // height.
    updateCups();
}

int FlipCup::cupCount() const { return cup_parent ? static_cast<int>(cup_parent->children().size()) : 0; }

float FlipCup::totalHeight() const {
    if (cupCount() == 0) return kTopExtra;
    return cup_parent->children().front()->localPosition().y + kTopExtra;
}

void FlipCup::hop() {
    transform().setRotation(engine::math::identity);
    if (_rigidbody) {
        // Velocity is set, not added, so a hop in mid-air rises as much as one from rest, whatever
        // the fall speed was.
        _rigidbody->setVelocity(tap_speed);
        _rigidbody->setAngularVelocity(Vector3(0));
    }
    Utils::playAudio("audio/soo");
}

void FlipCup::update() {
    if (engine::Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) hop();
}

void FlipCup::showEndAnimation(std::function<void()> callback) {
    const std::vector<Transform*> cups = cup_parent ? cup_parent->children() : std::vector<Transform*>{};
    const int n = static_cast<int>(cups.size());
    for (int i = 0; i < n; ++i) {
        // Counts from the last child, so the pops run from the bottom cup to the top one.
        Transform* cup = cups[static_cast<std::size_t>(n - 1 - i)];
        // Each pop starts as the one before ends: with four cups the last starts at 0.3 s and ends
        // at 0.4 s, together with the camera move below.
        const float delay = static_cast<float>(i) * kPopTime;
        if (Actions* pop = Utils::ScaleTo(&cup->gameObject(), kPopTime, Vector3(1), false, nullptr, delay))
            pop->sinOffset = {0.5f, 0, 0.5f};
        Utils::playAudio("audio/soo", false, 1, this, delay);
    }
    FollowCamera* follow = nullptr;
    if (engine::Camera* cam = engine::Camera::main()) follow = cam->getComponent<FollowCamera>();
    Transform* point = follow ? follow->cameraTarget.get() : nullptr;
    if (!point) {
        // With no camera point to move, the callback still has to run, since the win depends on
        // it.
        if (callback) callback();
        return;
    }
    if (auto* target = point->gameObject().getComponent<CameraTarget>()) target->target = engine::Ref<Transform>();
    const Vector3 to = point->position() + Vector3(0, totalHeight(), 0);
    Utils::MoveTo(&point->gameObject(), static_cast<float>(n) * kPopTime, to, true,
                  [callback = std::move(callback)](Actions&) {
                      if (callback) callback();
                  });
}

void registerFlipCupTypes() {
    engine::registerType<FlipCup>("quibbet.FlipCup")
        .field("cup_parent", &FlipCup::cup_parent)
        .field("tap_speed", &FlipCup::tap_speed)
        .method("hop", &FlipCup::hop);
}

}  // namespace quibbet
