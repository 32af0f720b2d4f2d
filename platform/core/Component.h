#pragma once
// Components: the behaviour attached to game objects, with the hooks the engine calls.
#include <functional>
#include <string>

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
    // Engine-internal: the object or one of its ancestors got a new parent.
    virtual void onParentChanged() {}

    // Calls `fn` after `delay` seconds (scaled time, or real time when `realtime`), once; dropped when
    // this component's object is destroyed or deactivated first. A delay of 0 runs next frame at the earliest.
    void runDelay(float delay, std::function<void()> fn, bool realtime = false);
    // Runs `step` once per frame (after update) until it returns false; dropped like runDelay.
    void startRoutine(const std::string& name, std::function<bool()> step, bool realtime = false);
    void stopRoutine(const std::string& name);
    void stopAllRoutines();

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable delivered and onDisable not yet
    bool destroyed_ = false;
    int sceneIndex_ = -1;
};

// Component with an enable switch; the base of game behaviours.
class Behaviour : public Component {};

}  // namespace engine
