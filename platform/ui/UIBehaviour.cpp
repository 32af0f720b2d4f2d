/*
 * Looks up the cameras behind a pointer event and the RectTransform beside a component.
 */
#include "platform/ui/UIBehaviour.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace engine {

Camera* PointerEventData::pressEventCamera() const {
    // Uses the canvas recorded for the press, not the current one; without a canvas the result is
    // null.
    Canvas* c = pointerPressRaycast.canvas.get();
    return c ? c->eventCamera() : nullptr;
}

Camera* PointerEventData::enterEventCamera() const {
    Canvas* c = pointerCurrentRaycast.canvas.get();
    return c ? c->eventCamera() : nullptr;
}

RectTransform* UIBehaviour::rectTransform() const { return gameObject().getComponent<RectTransform>(); }

}  // namespace engine
