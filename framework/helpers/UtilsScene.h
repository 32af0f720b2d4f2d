#pragma once
// Delayed calls owned by a component, clean-up and walks of children, and lookups on the UI root.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

struct UtilsScene {
    // Calls `callback` once after `delay` seconds (real time when `realtime`, else scaled time); the wait
    // belongs to `owner` and is dropped with its call when the owner's object is destroyed or deactivated.
    static void runDelay(engine::Component* owner, std::function<void()> callback, float delay, bool realtime = false);

    // Destroys the direct children of `parent`, all or only those named `filterName`; at once when
    // `immediate`, else at the end of the frame (still listed until then).
    static void DestroyAllChildren(engine::Transform* parent, bool immediate = true,
                                   std::optional<std::string_view> filterName = std::nullopt);
    static void DestroyAllChildren(engine::GameObject* parent, bool immediate = true,
                                   std::optional<std::string_view> filterName = std::nullopt);

    // The object's component of kind T, added when it has none.
    template <class T>
    static T* makesureAddComponent(engine::GameObject* obj) {
        return obj ? obj->getOrAddComponent<T>() : nullptr;
    }
    template <class T>
    static T* makesureAddComponent(engine::Component* c) {
        return c ? makesureAddComponent<T>(&c->gameObject()) : nullptr;
    }

    // The UI root: the active object named "Canvas", cached until it is destroyed.
    static engine::GameObject* getCanvasObject();
    // The component of kind T on the UI root (how level pieces reach a controller sitting there).
    template <class T>
    static T* getMainScript() {
        engine::GameObject* canvas = getCanvasObject();
        return canvas ? canvas->getComponent<T>() : nullptr;
    }

    // The first root object of the running scene with that name, or none.
    static engine::GameObject* FindTopObject(std::string_view name);
    // Calls `callback` with each direct child and its index, in order.
    static void loopChildren(engine::Transform* parent, const std::function<void(engine::Transform*, int)>& callback);
    // The same for the children whose name begins with `prefix` (index among all children).
    static void loopObjectChildren(engine::Transform* parent, std::string_view prefix,
                                   const std::function<void(engine::Transform*, int)>& callback);

    // A two-face button: child "image_sel" shown when selected, child "image" otherwise.
    static void setButtonSel(engine::GameObject* button, bool selected);
    static bool isButtonSelected(engine::GameObject* button);

    // A repeating timer its owner steps every frame.
    struct WaitObject {
        float waitTime = 0;
        std::function<void()> callback;
        float _time = 0;
        // Adds the frame time; once waitTime is reached, restarts and calls the callback.
        void update();
    };

    static inline engine::Ref<engine::GameObject> s_canvasObject;
};
