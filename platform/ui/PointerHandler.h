#pragma once
// Pointer hooks set in code: a component (joystick, drag pad) gives the functions it wants; the event
// system calls the ones that are set, as it calls a button's. Put it on an object with a ray-cast-target
// graphic (or under one).
#include <functional>

#include "platform/ui/UIBehaviour.h"

namespace engine {

// Pointer hooks given as functions.
class PointerHandler : public UIBehaviour {
public:
    using Hook = std::function<void(PointerEventData&)>;
    Hook onPointerDownHook;
    Hook onPointerUpHook;
    Hook onClickHook;
    Hook onBeginDragHook;
    Hook onDragHook;
    Hook onEndDragHook;
    Hook onScrollHook;
    // Start dragging at once (no movement threshold) when a drag hook is set.
    bool dragWithoutThreshold = false;

    unsigned handledEvents() const override;
    void onPointerDown(PointerEventData& e) override { call(onPointerDownHook, e); }
    void onPointerUp(PointerEventData& e) override { call(onPointerUpHook, e); }
    void onPointerClick(PointerEventData& e) override { call(onClickHook, e); }
    void onInitializePotentialDrag(PointerEventData& e) override {
        if (dragWithoutThreshold) e.useDragThreshold = false;
    }
    void onBeginDrag(PointerEventData& e) override { call(onBeginDragHook, e); }
    void onDrag(PointerEventData& e) override { call(onDragHook, e); }
    void onEndDrag(PointerEventData& e) override { call(onEndDragHook, e); }
    void onScroll(PointerEventData& e) override { call(onScrollHook, e); }

private:
    static void call(const Hook& h, PointerEventData& e) {
        if (h) {
            Hook copy = h;  // the hook may replace itself
            copy(e);
        }
    }
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerPointerHandlerTypes();

}  // namespace engine
