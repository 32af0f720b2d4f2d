/*
 * Builds a level and runs its ending. Set-up replaces the old level, points the camera at the new
 * hopper, arms the end trigger and builds the bonus ladder from the course's cup heights. While
 * the level is played, the cups report here and each pays a coin. The trigger then starts a chain
 * of moves, and only its last callback lights a step, pays the bonus and sets the win. Those
 * callbacks outlive a restart, so they carry the set-up serial and give up when it has changed.
 */
#include "games/stacking/quibbet/Quibbet.h"

#include <string>

#include "framework/helpers/Utils.h"
#include "games/stacking/quibbet/BonusItem.h"
#include "games/stacking/quibbet/EndTrigger.h"
#include "games/stacking/quibbet/FlipCup.h"
#include "games/stacking/quibbet/SingleCup.h"
#include "platform/assets/Resources.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/RigidBody.h"

using engine::Transform;
using engine::Vector3;

namespace quibbet {

// The ladder covers the best possible stack: the top cup's height is at most s, so the step
// reached is at most int(2 * (s + 0.3)), below this count. For s = 4 that is step 8 of 11; for s =
// 1.2 the formula gives 5 and the minimum of 10 applies.
int ladderStepCount(float s) {
    const int count = static_cast<int>((s + 1.0f) * 2.0f) + 1;
    return count > 10 ? count : 10;
}

void Quibbet::initLevel() {
    _addCoins = 0;
    _litStep = -1;
    readLevel();
    Transform* parent = world ? world->find("level_parent") : nullptr;
    // Cleared first, so that when the parent or the level resource is missing, flipCup() and
    // levelRoot() give none and not the old level.
    _levelRoot = engine::Ref<Transform>();
    if (parent) {
        Utils::DestroyAllChildren(parent, true);
        if (engine::GameObject* level =
                engine::instantiate(loop::levelResource("quibbet", _level, levelCount), parent)) {
            level->setName("level");
            _levelRoot = engine::Ref<Transform>(&level->transform());
        }
    }
    Transform* level = _levelRoot.get();
    if (level) {
        if (followCamera && followCamera->cameraTarget)
            if (auto* target = followCamera->cameraTarget->gameObject().getComponent<CameraTarget>())
                target->target = engine::Ref<Transform>(level->find("flip_cup"));
        if (Transform* t = level->find("level_end/trigger"))
            if (auto* trigger = t->gameObject().getComponent<EndTrigger>()) {
                engine::Ref<Quibbet> me(this);
                const unsigned serial = setUpSerial();
                // The trigger keeps this callback, so it holds a Ref and the serial and checks
                // both before touching the game.
                trigger->setCallback([me, serial](FlipCup& cup, EndTrigger& end) {
                    if (me && me->setUpSerial() == serial) me->onEnd(cup, end);
                });
            }
        createBonusItems(level);
    }
    // Placed by its target, so this has to follow the switch to the new level's hopper above.
    if (followCamera) followCamera->resetCameraPositionByTarget();
    updateUI();
}

void Quibbet::createBonusItems(Transform* level) {
    if (!level) return;
    Transform* items = level->find("level_end/item_parent");
    if (!items) return;
    float s = 0;
    // Sums every cup below the level, caught or not; at set-up that is the whole course.
    for (SingleCup* cup : level->gameObject().getComponentsInChildren<SingleCup>(true)) s += cup->height;
    const int count = ladderStepCount(s);
    for (int i = 0; i < count; ++i) {
        engine::GameObject* step = engine::instantiate("quibbet/prefabs/bonus_item", items);
        if (!step) return;
        step->setName(std::to_string(i));
        step->transform().setLocalPosition(Vector3(0, kStepSpacing * static_cast<float>(i), 0));
        if (auto* item = step->getComponent<BonusItem>()) {
            item->index = i;
            item->init();
        }
    }
}

FlipCup* Quibbet::flipCup() const {
    Transform* t = _levelRoot ? _levelRoot->find("flip_cup") : nullptr;
    return t ? t->gameObject().getComponent<FlipCup>() : nullptr;
}

void Quibbet::onEnd(FlipCup& cup, EndTrigger& trigger) {
    // SingleCup::catchBy turns a kinematic hopper away, so no cup joins the stack during the end
    // move and changes the height.
    if (cup._rigidbody) cup._rigidbody->isKinematic = true;
    engine::Ref<Quibbet> me(this);
    engine::Ref<FlipCup> hopper(&cup);
    const unsigned serial = setUpSerial();
    // Runs once the camera has risen. The hopper is checked too, as its stack is read here.
    auto arrived = [me, hopper, serial] {
        if (!me || !hopper || me->setUpSerial() != serial) return;
        const int k = ladderStep(hopper->totalHeight());
        me->_litStep = k;
        Transform* level = me->_levelRoot.get();
        if (Transform* step = level ? level->find("level_end/item_parent/" + std::to_string(k)) : nullptr)
            if (auto* item = step->gameObject().getComponent<BonusItem>()) item->showAnimation();
        Utils::runDelay(
            me.get(),
            [me, serial] {
                // A second has passed since the step was lit, so the level may have been replaced
                // and everything is checked again.
                if (!me || me->setUpSerial() != serial || !me->_levelRoot) return;
                if (Transform* confetti = me->_levelRoot->find("level_end/confetti"))
                    confetti->gameObject().setActive(true);
                Utils::playAudio("audio/cheer_1");
            },
            1);
        // Each cup has already paid one coin in onAddCoins, so this adds k times as many: four
        // cups at step 1 bring 4 + 4 = 8. Step 0 adds nothing.
        GlobalData::addValue(loop::kCoinsKey, k * me->_addCoins);
        me->_mode = Won;
        me->_waitTime = kWinWait;
    };
    Utils::MoveTo(&cup.gameObject(), kEndMove, trigger.transform().position(), true,
                  [hopper, arrived](Actions&) {
                      // The pops start only after the hopper has reached the trigger's position;
                      // `arrived` is passed on to run after them.
                      if (hopper) hopper->showEndAnimation(arrived);
                  });
}

void Quibbet::onAddCoins() {
    // Counted apart from the saved coins, which carry over between levels, because the end bonus
    // multiplies this level's cups alone.
    _addCoins += 1;
    GlobalData::addValue(loop::kCoinsKey, 1);
}

void Quibbet::onPerfect() {
    Utils::runDelay(this, [] { Utils::showSealText("Perfect\nJump!!!", 0.25f, 1, 12, -300); }, 0.25f);
}

void registerQuibbetTypes() {
    auto t = engine::registerType<Quibbet>("quibbet.Quibbet")
                 .field("world", &Quibbet::world)
                 .field("levelLabel", &Quibbet::levelLabel)
                 .field("followCamera", &Quibbet::followCamera)
                 .field("levelCount", &Quibbet::levelCount)
                 .field("_addCoins", &Quibbet::_addCoins)
                 .method("onAddCoins", &Quibbet::onAddCoins)
                 .method("onPerfect", &Quibbet::onPerfect);
    Quibbet::registerLoop(t);
}

}  // namespace quibbet
