/*
 * Turns a pole's contact into a bridge order in two steps. onTriggerEnter measures the gap and
 * stores pole, length and start; update hands them to the runner and destroys the trigger. A
 * contact that finds no road or no runner stores nothing, so a later pole can still set it off.
 */
#include "games/runners/kelvorrun/BridgeCreatorTrigger.h"

#include "framework/helpers/Utils.h"
#include "games/runners/kelvorrun/KelvorRules.h"
#include "games/runners/kelvorrun/KelvorRunner.h"
#include "platform/core/Log.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

using namespace engine;

namespace kelvorrun {

float BridgeCreatorTrigger::getLengthFromLastStage(const Vector3& pos) const {
    RaycastHit hit;
    Vector3 origin = pos + math::down * 1.0f;
    // The ray runs level from the lowered origin, so the distance is the horizontal gap alone.
    if (!Physics::raycast(origin, math::back, hit, 100.0f, LayerMask::getMask({"road"}))) return -1;
    return math::distance(origin, hit.point);
}

void BridgeCreatorTrigger::onTriggerEnter(Collider& other) {
    if (other.gameObject().name() != "pole") return;
    math::Bounds b = Utils::GetBounds(&gameObject());
    // With centre z 20 and depth 4, the back face is at z 18.
    _position = b.center + math::back * (b.size().z / 2);
    float length = getLengthFromLastStage(_position + math::back * 0.1f);
    KelvorRunner* runner = other.gameObject().getComponentInParent<KelvorRunner>();
    if (length <= 0 || !runner) {
        Log::info("length:" + rules::shortest(length) + ", runner:" + (runner ? runner->gameObject().name() : ""));
        return;
    }
    _other = &other;
    _length = length;
}

void BridgeCreatorTrigger::update() {
    if (!_other) return;
    if (KelvorRunner* runner = _other->gameObject().getComponentInParent<KelvorRunner>()) {
        // The bridge takes its x from the runner's present position, its height from the trigger
        // and its z from the back face.
        Vector3 start(runner->transform().position().x, transform().position().y, _position.z);
        runner->startMakePoleRoad(_length, start);
    }
    engine::destroy(&gameObject());
    _other.reset();
}

void registerBridgeCreatorTriggerTypes() {
    engine::registerType<BridgeCreatorTrigger>("BridgeCreatorTrigger");
}

}  // namespace kelvorrun
