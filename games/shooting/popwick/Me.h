#pragma once
// The player's body: an attacker that walks into it loses the level, once per callback handed over.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace popwick {

class Bow;

class Me : public engine::Behaviour {
public:
    engine::Ref<Bow> bow;
    std::function<void()> _callback;

    void setCallback(std::function<void()> cb) { _callback = std::move(cb); }
    bool hasCallback() const { return static_cast<bool>(_callback); }
    void onTriggerEnter(engine::Collider& other) override;
};

void registerMeTypes();

}  // namespace popwick
