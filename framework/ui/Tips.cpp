/*
 * Runs the start hints and a countdown label from their per-frame updates. A hint polls for mouse
 * button 0 going down, ignores presses over the UI, then deactivates its object and calls its
 * callback last. The countdown alternates between spending a wait timer and writing the next
 * number.
 */
#include "framework/ui/Tips.h"

#include <cmath>
#include <string>

#include "framework/motion/XLiner.h"
#include "framework/ui/TipsCoins.h"
#include "framework/ui/TipsProgress.h"
#include "framework/ui/UtilsUi.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// The event system's own over-UI query.
bool pointerOverUI() {
    EventSystem* events = EventSystem::current();
    return events && events->isPointerOverGameObject();
}

}  // namespace

void TapToStartTip::update() {
    if (!Input::getMouseButtonDown(0) || UtilsUi::isPointerOverUI()) return;
    hasTouched = true;
    // Hidden before the callback runs, so a callback that shows the tip again has the last word.
    gameObject().setActive(false);
    if (_callback) _callback();
}

void JoystickTip::start() {
    if (!_hand) _hand = transform().find("hand");
}

void JoystickTip::update() {
    // A loop of no length leaves the hand at the start of the path.
    _currentTime = duration > 0 ? std::fmod(_currentTime + Time::deltaTime(), duration) : 0;
    // The time has been wrapped to stay below `duration`: with 3 seconds, 3.5 becomes 0.5 and the
    // fraction about 0.17.
    const float fraction = duration > 0 ? _currentTime / duration : 0;
    if (Transform* hand = _hand.get())
        if (XLinePath* p = path.get()) hand->setLocalPosition(p->calculatePosition(fraction, math::zero));
    if (!Input::getMouseButtonDown(0) || pointerOverUI()) return;
    gameObject().setActive(false);
    if (_callback) _callback();
}

void CountDownText::start() {
    if (!_text) _text = getComponent<Text>();
}

void CountDownText::update() {
    // Zero means stopped. `_waitTime` then still holds the 1 from the last step, so a newly set
    // count begins after a second.
    if (seconds == 0) return;
    if (_waitTime > 0) {
        _waitTime -= Time::deltaTime();
        // Overshoot is dropped, and the number changes only on the following frame, so a step
        // lasts slightly over a second.
        if (_waitTime < 0) _waitTime = 0;
        return;
    }
    const int shown = seconds;
    if (Text* t = _text.get()) t->text = std::to_string(shown);
    _waitTime = 1;
    seconds = seconds - 1;
    // `seconds` is already 0 here, so the callback can set a new value to start another count.
    if (shown == 1 && _callback) _callback();
}

void registerTipsTypes() {
    registerType<TapToStartTip>("TapToStartTip").field("hasTouched", &TapToStartTip::hasTouched);
    registerType<SlideTip>("SlideTip").base<TapToStartTip>();
    registerType<JoystickTip>("JoystickTip")
        .field("path", &JoystickTip::path)
        .field("duration", &JoystickTip::duration)
        .field("_hand", &JoystickTip::_hand);
    registerType<CountDownText>("CountDownText")
        .field("seconds", &CountDownText::seconds)
        .field("_text", &CountDownText::_text);
}
