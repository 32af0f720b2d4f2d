#pragma once
// A contact relay on a trigger or collider: calls back its owner on entry and sends named messages to
// whatever touches it. It reports every contact.
#include <functional>
#include <string>

#include "platform/core/Component.h"

namespace engine {
class Collider;
}

class TriggerCallback : public engine::Behaviour {
public:
    using Callback = std::function<void(TriggerCallback*, engine::Collider*)>;

    std::string type;  // a kind tag that callbacks read
    int user_tag = 0;
    std::string MessageMethodEnter;  // sent to the other object on entry; empty sends nothing
    std::string MessageMethodExit;  // sent to the other object on exit; empty sends nothing
    Callback _callback;

    void setCallback(Callback cb) { _callback = std::move(cb); }

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onCollisionExit(const engine::Collision& collision) override;

private:
    void entered(engine::Collider* other);
    void exited(engine::Collider* other);
};

// Registers TriggerCallback.
// Registers the component types of this header; listed in registerFrameworkTypes.
void registerTriggerCallbackTypes();
