/*
 * Handles a coin's flight and pickup, and a label that follows the stored coin count. A trigger
 * contact or a direct call starts the flight; its end messages the canvas and destroys the coin.
 * The label does not listen for that message but polls the store, so it changes only after "coins"
 * itself has been written.
 */
#include "framework/ui/TipsCoins.h"

#include <string>

#include "framework/helpers/UtilsScene.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/Actions.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Text.h"

using namespace engine;

void FlyCoin::onTriggerEnter(Collider&) { flyToTop(); }

void FlyCoin::flyToTop() {
    // Never reset, so further contacts during the flight cannot collect the coin twice.
    if (_isflying) return;
    _isflying = true;
    Actions* a = getComponent<Actions>();
    // A coin without its tween is collected on the spot.
    if (!a) return arrive();
    const Vector3 from = transform().position();
    a->moveFrom.reset();
    a->moveTo.reset();
    a->isWorldPositon = true;
    a->moveFromPosition = from;
    a->moveToPosition = from + Vector3(5, 10, 0);
    const Ref<FlyCoin> self(this);
    a->runAction(false, [self](Actions&) {
        if (FlyCoin* coin = self.get()) coin->arrive();
    });
}

void FlyCoin::arrive() {
    // Without a canvas the coin is still destroyed, but no pickup is reported.
    if (GameObject* canvas = UtilsScene::getCanvasObject()) canvas->sendMessage("onGetCoins", 1);
    destroy(&gameObject());
}

void CoinsButton::start() {
    if (Transform* t = transform().find("title")) _label = t->gameObject().getComponent<Text>();
    // Read before the first draw, so the label starts with the stored count and update redraws
    // only on a change.
    _prevCoin = GlobalData::intByKey("coins", 0);
    updateUI();
}

void CoinsButton::update() {
    if (_waitTime > 0) {
        _waitTime -= Time::deltaTime();
        if (_waitTime < 0) _waitTime = 0;
        return;
    }
    _waitTime = 0.5f;
    const int coins = GlobalData::intByKey("coins", 0);
    if (coins != _prevCoin) {
        _prevCoin = coins;
        updateUI();
    }
}

void CoinsButton::updateUI() {
    if (Text* label = _label.get()) label->text = std::to_string(_prevCoin);
}

void registerTipsCoinsTypes() {
    registerType<FlyCoin>("FlyCoin").method("flyToTop", &FlyCoin::flyToTop);
    registerType<CoinsButton>("CoinsButton").method("onBtnClicked", &CoinsButton::onBtnClicked);
}
