#pragma once
// A bonus box at the end of the course: a live knife hitting it sticks and the callback runs with the box.
#include <functional>

#include "platform/core/Component.h"

namespace carvenne {

class BonusBox : public engine::Behaviour {
public:
    int index = 0;
    std::function<void(BonusBox&)> _callback;

    void setCallback(std::function<void(BonusBox&)> callback) { _callback = std::move(callback); }
    void onCollisionEnter(const engine::Collision& collision) override;
};

void registerBonusBoxTypes();

}  // namespace carvenne
