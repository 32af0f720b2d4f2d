#pragma once
// Start tips that wait for the first touch that is not on a UI element, and a seconds countdown label.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {
class Text;
}
class XLinePath;

// Hides itself at the first press that is not over a UI element and calls its callback.
class TapToStartTip : public engine::Behaviour {
public:
    using Callback = std::function<void()>;
    bool hasTouched = false;
    Callback _callback;

    void setTapCallback(Callback callback) { _callback = std::move(callback); }
    void update() override;
};

// The same for the drag-to-steer hint.
class SlideTip : public TapToStartTip {};

// A hand that traces a path once per `duration` until the first press that is not over a UI element.
class JoystickTip : public engine::Behaviour {
public:
    using Callback = std::function<void()>;
    engine::Ref<XLinePath> path;
    float duration = 3;  // seconds per loop
    float _currentTime = 0;
    engine::Ref<engine::Transform> _hand;  // child "hand"
    Callback _callback;

    void setTapCallback(Callback callback) { _callback = std::move(callback); }
    void start() override;
    void update() override;
};

// Counts whole seconds down on a label, one a second, from `seconds` to 1; the callback fires with the 1.
class CountDownText : public engine::Behaviour {
public:
    using Callback = std::function<void()>;
    int seconds = 10;
    engine::Ref<engine::Text> _text;  // the object's own label when unset
    float _waitTime = 1;
    Callback _callback;

    void setCallback(Callback callback) { _callback = std::move(callback); }
    void start() override;
    void update() override;
};

// Registers the tips, coins and progress bar components.
// Registers the component types of this header; listed in registerFrameworkTypes.
void registerTipsTypes();
