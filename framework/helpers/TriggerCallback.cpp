#include "framework/helpers/TriggerCallback.h"

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

using engine::Collider;
using engine::Collision;
using engine::GameObject;
using engine::Ref;

namespace {

// Sends `message` with the relay as argument to the object of `other`, unless it is gone; no receiver needed.
void sendTo(Ref<GameObject> target, const std::string& message, TriggerCallback* relay) {
    if (message.empty() || !target) return;
    target->trySendMessage(message, engine::MessageArg{static_cast<engine::Object*>(relay)});
}

}  // namespace

void TriggerCallback::entered(Collider* other) {
    if (!other) return;
    Ref<GameObject> target(&other->gameObject());
    Ref<Collider> keep(other);
    if (_callback) _callback(this, other);
    if (keep) sendTo(target, MessageMethodEnter, this);
}

void TriggerCallback::exited(Collider* other) {
    if (!other) return;
    sendTo(Ref<GameObject>(&other->gameObject()), MessageMethodExit, this);
}

void TriggerCallback::onTriggerEnter(Collider& other) { entered(&other); }
void TriggerCallback::onTriggerExit(Collider& other) { exited(&other); }
void TriggerCallback::onCollisionEnter(const Collision& collision) { entered(collision.collider); }
void TriggerCallback::onCollisionExit(const Collision& collision) { exited(collision.collider); }

void registerTriggerCallbackTypes() {
    engine::registerType<TriggerCallback>("TriggerCallback")
        .field("type", &TriggerCallback::type)
        // A component's "type" key names its class in scene files, so files set the tag under this name.
        .field("triggerType", &TriggerCallback::type)
        .field("user_tag", &TriggerCallback::user_tag)
        .field("MessageMethodEnter", &TriggerCallback::MessageMethodEnter)
        .field("MessageMethodExit", &TriggerCallback::MessageMethodExit);
}
