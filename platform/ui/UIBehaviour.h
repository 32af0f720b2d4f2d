#pragma once
// Base of the UI components: the pointer and selection hooks the event system calls, and the data it passes.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {

class Camera;
class Canvas;
class GameObject;
class Graphic;
class RectTransform;

// The pointer events a UI component can handle (a bit set).
namespace PointerEvents {
enum : unsigned {
    Down = 1u << 0,
    Up = 1u << 1,
    Click = 1u << 2,
    InitializeDrag = 1u << 3,
    BeginDrag = 1u << 4,
    Drag = 1u << 5,
    EndDrag = 1u << 6,
    Scroll = 1u << 7,
};
}

// One hit of a UI ray cast.
struct RaycastResult {
    Ref<GameObject> gameObject;
    Ref<Graphic> graphic;
    Ref<Canvas> canvas;
    int sortingOrder = 0;
    int depth = 0;                // drawing index: larger is drawn later (on top)
    Vector2 screenPosition{0};
    Vector3 worldPosition{0};
    float distance = 0;           // from the event camera; 0 for overlay canvases
    bool isValid() const { return static_cast<bool>(gameObject); }
};

// The state of the pointer as the event system sees it, handed to every hook.
struct PointerEventData {
    Vector2 position{0};          // screen pixels, origin bottom-left
    Vector2 delta{0};             // movement since the last frame
    Vector2 pressPosition{0};
    Vector2 scrollDelta{0};
    int button = 0;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<GameObject> pointerEnter;  // topmost object under the pointer
    Ref<GameObject> pointerPress;  // object that received the press (and may receive the click)
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerDrag;   // object that receives drag events
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;  // a handler may clear it in onInitializePotentialDrag
    int clickCount = 0;
    // Camera that maps the press (or the current point) to the hit canvas; none for overlay canvases.
    Camera* pressEventCamera() const;
    Camera* enterEventCamera() const;
};

// Hooks the event system calls on UI components; each class says which it handles.
class UIBehaviour : public Behaviour {
public:
    // The events of PointerEvents this component handles; the event system looks for handlers by it.
    virtual unsigned handledEvents() const { return 0; }
    virtual void onPointerDown(PointerEventData&) {}
    virtual void onPointerUp(PointerEventData&) {}
    virtual void onPointerClick(PointerEventData&) {}
    virtual void onInitializePotentialDrag(PointerEventData&) {}
    virtual void onBeginDrag(PointerEventData&) {}
    virtual void onDrag(PointerEventData&) {}
    virtual void onEndDrag(PointerEventData&) {}
    virtual void onScroll(PointerEventData&) {}

    // True when a press on this component should give it the keyboard focus (input fields).
    virtual bool wantsSelection() const { return false; }
    virtual void onSelect() {}
    virtual void onDeselect() {}
    // Each frame while selected, after the pointer events.
    virtual void onUpdateSelected() {}

    // Layout input (text, images, layout elements and groups): -1 means "no value" for the property;
    // components with a negative priority take no part.
    virtual int layoutPriority() const { return -1; }
    virtual float minSize(int /*axis*/) const { return -1; }
    virtual float preferredSize(int /*axis*/) const { return -1; }
    virtual float flexibleSize(int /*axis*/) const { return -1; }

    // The RectTransform of this object, or nullptr.
    RectTransform* rectTransform() const;
};

}  // namespace engine
