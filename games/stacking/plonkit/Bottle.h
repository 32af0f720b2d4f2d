#pragma once
// The bottle on top of the tower: touching anything named "ground" calls its callback. A bottle without
// a callback (as every copy has) does nothing.
#include <functional>

#include "platform/core/Component.h"

namespace plonkit {

class Bottle : public engine::Behaviour {
public:
    std::function<void()> _callback;

    void setCallback(std::function<void()> callback) { _callback = std::move(callback); }
    // What a contact with `other` does (also how tests drive it).
    void touch(const engine::GameObject& other);

    void onCollisionEnter(const engine::Collision& collision) override;
};

void registerBottleTypes();

}  // namespace plonkit
