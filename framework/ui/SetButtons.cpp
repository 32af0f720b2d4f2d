#include "framework/ui/SetButtons.h"

#include "framework/helpers/UtilsScene.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/Actions.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

using namespace engine;

GameObject* SetButtons::child(const char* name) const {
    Transform* t = transform().find(name);
    return t ? &t->gameObject() : nullptr;
}

void SetButtons::start() {
    showSetButtons(false, false);
    updateSetButtons();
    showPauseButton(false);
}

void SetButtons::showSetButtons(bool show, bool animated) {
    _isSetButtonShown = show;
    for (int i = 0; i < 3; ++i) {
        GameObject* button = child(kOptionButtons[i]);
        if (!button) continue;
        Actions* tween = button->getComponent<Actions>();
        if (!animated || !tween) {
            button->setActive(show);
            continue;
        }
        tween->duration = 0.1f;
        float wait = show ? 0.05f * static_cast<float>(i) : 0.05f * static_cast<float>(2 - i);
        Ref<GameObject> buttonRef(button);
        Ref<Actions> tweenRef(tween);
        UtilsScene::runDelay(
            this,
            [buttonRef, tweenRef, show] {
                GameObject* b = buttonRef.get();
                if (!b) return;
                b->setActive(true);
                if (Actions* a = tweenRef.get())
                    a->runAction(show, [buttonRef, show](Actions&) {
                        if (GameObject* done = buttonRef.get()) done->setActive(show);
                    });
                else
                    b->setActive(show);
            },
            wait, true);
    }
}

void SetButtons::updateSetButtons() {
    updateOptionButton(child("btn_shake"), GlobalData::intByKey("phone_vibrate", 0) == 0);
    updateOptionButton(child("btn_sound"), GlobalData::intByKey("play_sound", 0) == 0);
}

void SetButtons::updateOptionButton(GameObject* button, bool check) {
    if (!button) return;
    if (Transform* yes = button->transform().find("yes")) yes->gameObject().setActive(check);
    if (Transform* no = button->transform().find("no")) no->gameObject().setActive(!check);
}

void SetButtons::showPauseButton(bool show) {
    if (GameObject* opener = child("btn_set")) {
        if (Transform* pause = opener->transform().find("pause")) pause->gameObject().setActive(show);
        if (Transform* set = opener->transform().find("set")) set->gameObject().setActive(!show);
    }
    showSetButtons(false, false);
}

void SetButtons::onBtnClicked(GameObject& button) {
    const std::string name = button.name();
    if (name == "btn_restart" || name == "btn_no_ads") {
        showSetButtons(false, false);
    } else if (name == "btn_set") {
        showSetButtons(!_isSetButtonShown, true);
    } else if (name == "btn_shake" || name == "btn_sound") {
        const char* key = name == "btn_shake" ? "phone_vibrate" : "play_sound";
        GlobalData::setInt(key, GlobalData::intByKey(key, 0) == 1 ? 0 : 1);
        updateSetButtons();
    }
    if (Callback cb = _callback) cb(name);  // the owner may tear the panel down
}

void registerSetButtonsTypes() {
    engine::registerType<SetButtons>("SetButtons").method("onBtnClicked", &SetButtons::onBtnClicked);
}
