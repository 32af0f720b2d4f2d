#pragma once
// A named scene object with a transform and an ordered list of components.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Message.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int layer);
    // Moves with every change of any object's layer (answers filtered by layer can be kept until it moves).
    static unsigned long layerChanges() { return s_layerChanges; }

    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activating runs awake/onEnable on the subtree that becomes active; deactivating runs onDisable.
    void setActive(bool on);

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }
    Scene* scene() const { return scene_; }
    // Destroy has been asked for (deferred or at once).
    bool destroying() const { return destroying_; }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = componentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = componentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // Self first, then descendants depth-first; inactive objects are skipped unless asked for.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    // Self, then ancestors.
    template <class T>
    T* getComponentInParent() const;

    template <class T>
    T* addComponent();
    // Adds a registered component type by name; nullptr when the type is unknown.
    Component* addComponent(std::string_view typeName);
    template <class T>
    T* getOrAddComponent() {
        if (auto* c = getComponent<T>()) return c;
        return addComponent<T>();
    }

    // Calls the named handler on every component of this object that registered it.
    // Logs one line when no component receives it.
    void sendMessage(std::string_view method, const MessageArg& arg = {});
    // True when some component handled it.
    bool trySendMessage(std::string_view method, const MessageArg& arg = {});

    // The active object of the current scene with this name, or at this path ("world/level_parent").
    static GameObject* find(std::string_view nameOrPath);
    // Creates an empty object at the root of the current scene.
    static GameObject* create(std::string name = "GameObject");

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    GameObject();
    Component* attach(std::unique_ptr<Component> c, const TypeInfo* info);
    // getComponentsInChildren's walk: appends this object's and its descendants' T components.
    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const;
    // Calls fn(object) for this object and its descendants, parents first (defined in Scene.h).
    template <class Fn>
    void forEachInSubtree(const Fn& fn);

    static inline unsigned long s_layerChanges = 0;
    // What the scene's walks read first (with Object's fields, the first two cache lines), then the
    // transform, the names last.
    bool active_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    unsigned deactivations_ = 0;  // counts departures from active-in-hierarchy
    int ownerIndex_ = -1;
    int layer_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    unsigned long teardown_ = 0;  // number of the last destroy whose walks reached it (Scene::teardownRootOf)
    Scene* scene_ = nullptr;
    // The transform lives in the object's own block (one allocation for both), right after the fields
    // above, so that its flags and tree links follow them. components_[0] holds it without owning it:
    // the destructor takes it out of the list and ends it first, as the list would.
    union {
        Transform ownTransform_;
    };
    std::string name_;
    std::string tag_ = "Untagged";
};

const TypeInfo* findTypeInfo(const std::type_info& t);

template <class T>
T* Component::getComponent() const {
    return gameObject_->getComponent<T>();
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* c = getComponent<T>()) return c;
    for (Transform* ch : transform_->children())
        if (auto* c = ch->gameObject().getComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <class T>
void GameObject::collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = componentCast<T>(c.get())) out.push_back(t);
    for (Transform* ch : transform_->children()) ch->gameObject().collectInChildren(out, includeInactive);
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive);
    return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* GameObject::addComponent() {
    // The type's slot is fixed for the program, and its registry entry once it is registered (entries
    // are refilled in place, never freed): looked up once instead of hashing the type's name per call.
    static const int slot = (detail::setTypeHooks(typeid(T), detail::hookMask<T>()), detail::typeSlotOf(typeid(T)));
    static std::atomic<const TypeInfo*> known{nullptr};
    const TypeInfo* info = known.load(std::memory_order_relaxed);
    if (!info) {
        info = findTypeInfo(typeid(T));
        known.store(info, std::memory_order_relaxed);
    }
    auto c = std::make_unique<T>();
    c->typeSlot_ = slot;
    c->hooks_ = detail::typeHooks(slot);
    return static_cast<T*>(attach(std::move(c), info));
}

// Destroys an object or component at the end of the frame, or after `delay` seconds.
void destroy(GameObject* obj, float delay = 0);
void destroy(Component* c);
// Destroys at once: Refs read as none immediately, hooks run now, memory is freed at the end of the frame.
void destroyImmediate(GameObject* obj);

}  // namespace engine
