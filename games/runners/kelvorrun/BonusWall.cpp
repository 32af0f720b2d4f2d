/*
 * Pays a runner for breaking one half of a two-part wall. awake gives the halves their values and
 * links each half's relay back to the wall; a relay then passes trigger and solid contacts alike
 * to proccessEnter, which looks for a runner, messages the canvas and marks the wall down. Both
 * halves share that mark, so the wall pays for one contact.
 */
#include "games/runners/kelvorrun/BonusWall.h"

#include <string>
#include <string_view>

#include "framework/helpers/Utils.h"
#include "framework/ui/Actions.h"
#include "framework/ui/UtilsTips.h"
#include "games/runners/kelvorrun/KelvorRunner.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace kelvorrun {

void ColliderCallback::onTriggerEnter(Collider& other) {
    if (BonusWall* w = wall.get()) w->proccessEnter(other, *this);
}

void ColliderCallback::onCollisionEnter(const Collision& collision) {
    if (BonusWall* w = wall.get(); w && collision.collider) w->proccessEnter(*collision.collider, *this);
}

namespace {

// The first child with this name (what find does for a one-part path), or nullptr.
inline Transform* childNamed(const Transform* parent, std::string_view name) {
    if (!parent) return nullptr;
    for (Transform* c : parent->children())
        if (c->gameObject().name() == name) return c;
    return nullptr;
}

}  // namespace

void BonusWall::awake() {
    // r picks the richer half: with r = 1, wall_0 gets tag 1 and "+1", wall_1 gets tag 2 and "+2".
    int r = Random::range(0, 2);
    constexpr std::string_view kHalves[2] = {"wall_0", "wall_1"};
    for (int i = 0; i < 2; ++i) {
        Transform* half = childNamed(&transform(), kHalves[i]);
        if (!half) continue;
        int value = i == r ? 2 : 1;
        if (Transform* t = childNamed(childNamed(half, "ui"), "title"))
            if (auto* label = t->gameObject().getComponent<Text>()) label->text = value == 2 ? "+2" : "+1";
        if (auto* relay = half->gameObject().getComponent<ColliderCallback>()) {
            relay->tag = value;
            relay->wall = this;
        }
    }
}

void BonusWall::proccessEnter(Collider& other, ColliderCallback& half) {
    // Touching both halves, or one half with several colliders, ends here after the first payment.
    if (_isDown) return;
    KelvorRunner* runner = other.gameObject().getComponent<KelvorRunner>();
    // The collider may belong to a child of the runner, so the parents are searched too.
    if (!runner) runner = other.gameObject().getComponentInParent<KelvorRunner>();
    if (!runner) return;
    if (GameObject* canvas = Utils::getCanvasObject()) {
        // These names must match the methods registered in registerKelvorRunMainTypes.
        canvas->sendMessage("onCoinsAdd", half.tag);
        canvas->sendMessage("onCoinsRate", rate);
    }
    UtilsTips::tipText("+" + std::to_string(half.tag), 1, 1);
    // Set before the poles drop, so a contact raised during that work pays nothing.
    _isDown = true;
    // KelvorRunMain::statePlaying needs this flag, together with an empty lance, to declare a win.
    runner->isTouchWall = true;
    runner->dropPoles(2, "pole_road");
    runAction();
}

void BonusWall::runAction() {
    if (auto* tween = getComponent<Actions>()) tween->runAction(false, nullptr);
}

void registerBonusWallTypes() {
    engine::registerType<BonusWall>("BonusWall")
        .field("rate", &BonusWall::rate)
        .field("_isDown", &BonusWall::_isDown)
        .method("runAction", &BonusWall::runAction);
    engine::registerType<ColliderCallback>("ColliderCallback").field("tag", &ColliderCallback::tag);
}

}  // namespace kelvorrun
