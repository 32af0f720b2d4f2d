#pragma once
// Components: the behaviour attached to game objects, with the hooks the engine calls.
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Message.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Collider;
struct Collision;
struct TypeInfo;

class Component;

// Hooks a component type may leave as the empty default; the scene calls each only where it is overridden.
enum ComponentHook : unsigned {
    kHookUpdate = 1u << 0,
    kHookLateUpdate = 1u << 1,
    kHookFixedUpdate = 1u << 2,
    kHookTriggerStay = 1u << 3,
    kHookCollisionStay = 1u << 4,
    kHookAwake = 1u << 5,
    kHookOnEnable = 1u << 6,
    kHookStart = 1u << 7,
    kHookDisable = 1u << 8,
    kHookDestroy = 1u << 9,
    kAllHooks = ~0u,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    const TypeInfo* typeInfo() const { return typeInfo_; }
    // Registered type name, or "" for an unregistered type.
    const std::string& typeName() const;

    template <class T>
    T* getComponent() const;

    // Engine hooks. These are the only virtual functions the games override.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Engine-internal: the object or one of its ancestors got a new parent (told only once awake).
    virtual void onParentChanged() {}
    bool awoken() const { return awoken_; }

    // Calls `fn` after `delay` seconds (scaled time, or real time when `realtime`), once; dropped when
    // this component's object is destroyed or deactivated first. A delay of 0 runs next frame at the earliest.
    void runDelay(float delay, std::function<void()> fn, bool realtime = false);
    // Runs `step` once per frame (after update) until it returns false; dropped like runDelay.
    void startRoutine(const std::string& name, std::function<bool()> step, bool realtime = false);
    void stopRoutine(const std::string& name);
    void stopAllRoutines();

    // Hooks this component's type overrides (kAllHooks when not known).
    unsigned hooks() const { return hooks_; }
    // Dense id of the component's dynamic type, given when it is attached; -1 before.
    int typeSlot() const { return typeSlot_; }
    // Destroyed (through onDestroy, or going with its object); lookups skip it.
    bool destroyedFlag() const { return destroyed_; }

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    // Records the dynamic type (and its hooks) of a component just made.
    void bindType();
    // The flags and hooks first: with Object's last field they fill the first 64 bytes.
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable delivered and onDisable not yet
    bool destroyed_ = false;
    unsigned hooks_ = kAllHooks;
    int typeSlot_ = -1;
    GameObject* gameObject_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    int phaseIndex_[3] = {-1, -1, -1};  // places in the scene's fixedUpdate, update and lateUpdate lists
};

namespace detail {
// Type slots: one per dynamic component type seen, with the hooks it overrides when known.
int typeSlotOf(const std::type_info& t);
void setTypeHooks(const std::type_info& t, unsigned hooks);
unsigned typeHooks(int slot);

// A hook counts as overridden unless T plainly inherits the empty one (an inaccessible override counts).
#define MINIGAMES_INHERITS_HOOK(T, hook, ...) \
    requires { requires std::is_same_v<decltype(&T::hook), void (Component::*)(__VA_ARGS__)>; }
template <class T>
constexpr unsigned hookMask() {
    unsigned m = 0;
    if (!MINIGAMES_INHERITS_HOOK(T, update)) m |= kHookUpdate;
    if (!MINIGAMES_INHERITS_HOOK(T, lateUpdate)) m |= kHookLateUpdate;
    if (!MINIGAMES_INHERITS_HOOK(T, fixedUpdate)) m |= kHookFixedUpdate;
    if (!MINIGAMES_INHERITS_HOOK(T, onTriggerStay, Collider&)) m |= kHookTriggerStay;
    if (!MINIGAMES_INHERITS_HOOK(T, onCollisionStay, const Collision&)) m |= kHookCollisionStay;
    if (!MINIGAMES_INHERITS_HOOK(T, awake)) m |= kHookAwake;
    if (!MINIGAMES_INHERITS_HOOK(T, onEnable)) m |= kHookOnEnable;
    if (!MINIGAMES_INHERITS_HOOK(T, start)) m |= kHookStart;
    if (!MINIGAMES_INHERITS_HOOK(T, onDisable)) m |= kHookDisable;
    if (!MINIGAMES_INHERITS_HOOK(T, onDestroy)) m |= kHookDestroy;
    return m;
}
#undef MINIGAMES_INHERITS_HOOK

// Per target type T: for each type slot, the offset from the Component to its T part, or a mark.
constexpr std::ptrdiff_t kCastUnknown = std::numeric_limits<std::ptrdiff_t>::min();
constexpr std::ptrdiff_t kCastNone = kCastUnknown + 1;
template <class T>
inline constinit std::vector<std::ptrdiff_t> castTableOf{};
template <class T>
std::vector<std::ptrdiff_t>& castTable() {
    return castTableOf<T>;
}

// The first answer for a type slot (or a component without one): dynamic_cast, then kept in the table.
template <class T>
[[gnu::noinline]] T* componentCastSlow(Component* c) {
    T* t = dynamic_cast<T*>(c);
    const int slot = c->typeSlot();
    if (slot < 0) return t;
    auto& table = castTable<T>();
    const auto i = static_cast<std::size_t>(slot);
    if (i >= table.size()) table.resize(i + 1, kCastUnknown);
    table[i] = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kCastNone;
    return t;
}
}  // namespace detail

// dynamic_cast<T*>(c) for a component, answered from a per-type table after the first time.
template <class T>
inline T* componentCast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        const auto i = static_cast<std::size_t>(c->typeSlot());  // -1 becomes too large for the table
        const auto& table = detail::castTableOf<T>;
        if (i < table.size()) {
            const std::ptrdiff_t offset = table[i];
            if (offset == detail::kCastNone) return nullptr;
            if (offset != detail::kCastUnknown) return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
        }
        return detail::componentCastSlow<T>(c);
    }
}

// Component with an enable switch; the base of game behaviours.
class Behaviour : public Component {};

}  // namespace engine
