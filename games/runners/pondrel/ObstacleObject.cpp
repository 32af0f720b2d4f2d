/*
 * Turns a runner's touch into a change of its follower count, once per gate and once per group.
 * The trigger looks for a Streamer on the collider's object or above it and hands it to take,
 * which checks, applies, detaches and then notifies "Canvas".
 */
#include "games/runners/pondrel/ObstacleObject.h"

#include "framework/helpers/Utils.h"
#include "games/runners/pondrel/GroupChecker.h"
#include "games/runners/pondrel/PondrelRules.h"
#include "games/runners/pondrel/Streamer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

using namespace engine;

namespace pondrel {

namespace {
constexpr float kTipScale = 2.5f;
}

void ObstacleObject::findGroup() {
    if (_groupLooked) return;
    // Set even when no group is found, so a lone gate searches once.
    _groupLooked = true;
    Transform* parent = transform().parent();
    _group = parent ? parent->gameObject().getComponentInParent<GroupChecker>() : nullptr;
}

int ObstacleObject::value() const { return rules::gateValue(type); }

void ObstacleObject::onTriggerEnter(Collider& other) {
    if (Streamer* s = other.gameObject().getComponentInParent<Streamer>()) take(*s);
}

bool ObstacleObject::take(Streamer& streamer) {
    if (_taken) return false;
    findGroup();
    if (_group && !_group->isGroupFull()) return false;
    _taken = true;
    const int n = value();
    streamer.follower += n;
    if (n > 0) {
        streamer.showEffect();
        if (GameObject* tip = Utils::showTipNumber("increase", n, 0.5f, 1, false, "00ff00", -200, -300))
            tip->transform().setLocalScale(Vector3(kTipScale));
    } else if (n < 0) {
        if (GameObject* tip = Utils::showTipNumber("decrease", n, 0.5f, 1, true, "ff0000", 200, -300))
            tip->transform().setLocalScale(Vector3(kTipScale));
    }
    // Detaching lowers the group's child count at once: of two gates, the second then compares 1
    // with 2 and is refused, even in the same step.
    transform().setParent(nullptr);
    engine::destroy(&gameObject());
    // Sent after the count has changed, because updateNumber reads it back from the runner.
    if (GameObject* canvas = Utils::getCanvasObject()) canvas->sendMessage("updateNumber");
    return true;
}

void registerObstacleObjectTypes() {
    // "type" names the component in scene files, so the gate's type is "gateType" there.
    engine::registerType<ObstacleObject>("pondrel.ObstacleObject").field("gateType", &ObstacleObject::type);
}

}  // namespace pondrel
