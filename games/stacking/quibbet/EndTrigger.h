#pragma once
// The end of the course: the first hopping cup that enters calls the end callback with itself and the
// trigger; the trigger is used up by that cup only, so a knocked-over cup or anything else that drifts
// in first leaves it armed.
#include <functional>

#include "platform/core/Component.h"

namespace quibbet {

class FlipCup;

class EndTrigger : public engine::Behaviour {
public:
    using Callback = std::function<void(FlipCup&, EndTrigger&)>;

    bool _hasEntered = false;
    Callback _callback;

    void setCallback(Callback callback) { _callback = std::move(callback); }
    // What entering does with a collider (also how tests drive it).
    void enter(engine::Collider& other);

    void onTriggerEnter(engine::Collider& other) override { enter(other); }
};

void registerEndTriggerTypes();

}  // namespace quibbet
