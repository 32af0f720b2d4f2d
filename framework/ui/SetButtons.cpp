/*
 * Unfolds and folds a small options panel and flips two stored switches. The static functions do
 * the work under whatever parent they are given; the member functions call them with the
 * component's own transform, and folding also uses its `_generation`. A click enters at
 * onBtnClicked, which folds, toggles or flips according to the button's name and then passes that
 * name to the callback. Each fold or unfold takes a new generation number, so delayed steps left
 * from an earlier one find themselves outdated and stop.
 */
#include "framework/ui/SetButtons.h"

#include "framework/helpers/UtilsScene.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/Actions.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

using namespace engine;

void SetButtons::start() {
    showSetButtons(false, false);
    updateSetButtons();
    showPauseButton(false);
}

void SetButtons::showSetButtons(bool show, bool animated) {
    _isSetButtonShown = show;
    showOptionButtons(&transform(), *this, _generation, show, animated);
}

void SetButtons::showOptionButtons(Transform* parent, Component& owner, unsigned& generation, bool show,
                                   bool animated) {
    // Bumped before the parent check, so even a call without a parent cancels the steps still
    // pending.
    const unsigned mine = ++generation;
    if (!parent) return;
    // The counter lives in the owner: read only while the owner does.
    const Ref<Component> self(&owner);
    const unsigned* counter = &generation;
    auto current = [self, counter, mine] { return self.get() && *counter == mine; };
    for (int i = 0; i < 3; ++i) {
        Transform* t = parent->find(kOptionButtons[i]);
        if (!t) continue;
        GameObject* button = &t->gameObject();
        Actions* tween = button->getComponent<Actions>();
        if (!animated || !tween) {
            button->setActive(show);
            continue;
        }
        tween->duration = 0.1f;
        // Unfolding starts buttons 0, 1 and 2 after 0, 0.05 and 0.1 seconds; folding reverses this
        // to 0.1, 0.05 and 0, so the last to appear is the first to go.
        float wait = show ? 0.05f * static_cast<float>(i) : 0.05f * static_cast<float>(2 - i);
        Ref<GameObject> buttonRef(button);
        Ref<Actions> tweenRef(tween);
        UtilsScene::runDelay(
            &owner,
            [buttonRef, tweenRef, show, current] {
                GameObject* b = buttonRef.get();
                if (!b || !current()) return;
                // Needed for folding too: the tween plays on an active object, and its end
                // callback then switches the button off.
                b->setActive(true);
                if (Actions* a = tweenRef.get())
                    a->runAction(show, [buttonRef, show, current](Actions&) {
                        // Checked again because a newer call during the tween has taken over the
                        // button's state.
                        if (!current()) return;
                        if (GameObject* done = buttonRef.get()) done->setActive(show);
                    });
                else
                    b->setActive(show);
            },
            wait, true);
    }
}

void SetButtons::updateSetButtons() { updateOptionButtons(&transform()); }

void SetButtons::updateOptionButtons(Transform* parent) {
    if (!parent) return;
    auto button = [parent](const char* name) {
        Transform* t = parent->find(name);
        return t ? &t->gameObject() : nullptr;
    };
    // A stored 0, which is also the fallback, shows "yes"; any other value shows "no".
    updateOptionButton(button("btn_shake"), GlobalData::intByKey("phone_vibrate", 0) == 0);
    updateOptionButton(button("btn_sound"), GlobalData::intByKey("play_sound", 0) == 0);
}

void SetButtons::updateOptionButton(GameObject* button, bool check) {
    if (!button) return;
    if (Transform* yes = button->transform().find("yes")) yes->gameObject().setActive(check);
    if (Transform* no = button->transform().find("no")) no->gameObject().setActive(!check);
}

bool SetButtons::flipSwitch(Transform* parent, const std::string& name) {
    if (name != "btn_shake" && name != "btn_sound") return false;
    const char* key = name == "btn_shake" ? "phone_vibrate" : "play_sound";
    // Only 1 becomes 0, anything else becomes 1. A switch never stored reads 0 and is marked
    // "yes"; the first press stores 1 and moves the mark to "no".
    GlobalData::setInt(key, GlobalData::intByKey(key, 0) == 1 ? 0 : 1);
    updateOptionButtons(parent);
    return true;
}

void SetButtons::showOpenerFace(Transform* parent, bool pause) {
    Transform* opener = parent ? parent->find("btn_set") : nullptr;
    if (!opener) return;
    if (Transform* face = opener->find("pause")) face->gameObject().setActive(pause);
    if (Transform* face = opener->find("set")) face->gameObject().setActive(!pause);
}

void SetButtons::showPauseButton(bool show) {
    showOpenerFace(&transform(), show);
    // Also clears `_isSetButtonShown`, so the next press of "btn_set" unfolds the options.
    showSetButtons(false, false);
}

void SetButtons::onBtnClicked(GameObject& button) {
    const std::string name = button.name();
    if (name == "btn_restart" || name == "btn_no_ads") {
        showSetButtons(false, false);
    } else if (name == "btn_set") {
        showSetButtons(!_isSetButtonShown, true);
    } else {
        flipSwitch(&transform(), name);
    }
    // Called through a copy, so the running function survives if `_callback` is replaced or
    // destroyed meanwhile. Nothing after it may touch the panel.
    if (Callback cb = _callback) cb(name);  // the owner may tear the panel down
}

void registerSetButtonsTypes() {
    engine::registerType<SetButtons>("SetButtons").method("onBtnClicked", &SetButtons::onBtnClicked);
}
