/*
 * Builds a game object around its in-place transform, attaches components to it and delivers
 * messages to them by name. Changes to activation, components and lifetime are passed on to the
 * owning scene; without a scene, only the object's own fields change. The static lookups go
 * through the current engine and return null when there is none. The free destroy functions ignore
 * null, already dead and sceneless objects.
 */
#include "platform/core/GameObject.h"

#include <new>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

// The transform is default-initialised in place (every member has its initialiser: no zeroing first).
GameObject::GameObject() : transform_(&ownTransform_) {
    ::new (static_cast<void*>(&ownTransform_)) Transform;
    ownTransform_.gameObject_ = this;
}

// The components go first and in order (the transform, first in the list, before the others), as with the
// list's own destructor; the list's storage is kept for the next object.
GameObject::~GameObject() {
    // The first entry points into this object's own block, so it is released, not deleted; clear()
    // would otherwise free memory that was never allocated separately.
    if (!components_.empty() && components_.front().get() == &ownTransform_) (void)components_.front().release();
    // A union member is not destroyed automatically, hence the explicit call.
    ownTransform_.~Transform();
    components_.clear();
    smallblocks::SpareLists<std::vector<std::unique_ptr<Component>>>::give(components_);
}

const TypeInfo* findTypeInfo(const std::type_info& t) { return TypeRegistry::instance().find(std::type_index(t)); }

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::warning("layer out of range: " + std::to_string(layer));
        return;
    }
    // Setting the same layer again leaves the counter alone, so answers cached against
    // layerChanges() stay valid.
    if (layer_ != layer) ++s_layerChanges;
    layer_ = layer;
}

void GameObject::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    // The flag is already updated when the scene recomputes what is active in the hierarchy.
    if (scene_) scene_->updateActivation(*this);
}

Component* GameObject::attach(std::unique_ptr<Component> c, const TypeInfo* info) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->typeInfo_ = info;
    // addComponent<T>() fills in the slot beforehand; a component arriving without one is bound
    // here.
    if (raw->typeSlot_ < 0) raw->bindType();
    components_.push_back(std::move(c));
    // The scene is told last, once the back pointer, type and list entry are all in place.
    if (scene_) scene_->componentAdded(*raw);
    return raw;
}

Component* GameObject::addComponent(std::string_view typeName) {
    const TypeInfo* info = TypeRegistry::instance().find(typeName);
    if (!info) {
        Log::error("unknown component type: " + std::string(typeName));
        return nullptr;
    }
    return attach(info->create(), info);
}

bool GameObject::trySendMessage(std::string_view method, const MessageArg& arg) {
    bool received = false;
    // Handlers may add components; index the list.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // A component whose type has no registry entry has no method table to search.
        if (c->destroyed_ || !c->typeInfo_) continue;
        if (const MethodInfo* m = c->typeInfo_->method(method)) {
            received = true;
            m->call(*c, arg);
            // A handler may have destroyed this object, so the remaining components are not
            // called.
            if (!alive()) break;
        }
    }
    return received;
}

void GameObject::sendMessage(std::string_view method, const MessageArg& arg) {
    if (!trySendMessage(method, arg))
        Log::info("SendMessage " + std::string(method) + " has no receiver on " + name_ + "!");
}

GameObject* GameObject::find(std::string_view nameOrPath) {
    Engine* e = Engine::current();
    return e ? e->scene().find(nameOrPath) : nullptr;
}

GameObject* GameObject::create(std::string name) {
    Engine* e = Engine::current();
    return e ? e->scene().createObject(std::move(name)) : nullptr;
}

void destroy(GameObject* obj, float delay) {
    if (obj && obj->alive() && obj->scene()) obj->scene()->destroy(obj, delay);
}

void destroy(Component* c) {
    if (c && c->alive() && c->gameObject().scene()) c->gameObject().scene()->destroyComponent(c);
}

void destroyImmediate(GameObject* obj) {
    if (obj && obj->alive() && obj->scene()) obj->scene()->destroyImmediate(obj);
}

}  // namespace engine
