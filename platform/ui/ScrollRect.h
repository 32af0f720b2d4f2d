#pragma once
// A scroll view: dragging inside the viewport moves the content along the allowed axes, kept inside the
// viewport (Clamped), pulled back after the drag (Elastic) or free (Unrestricted), with inertia.
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/ui/UIBehaviour.h"

namespace engine {

// A draggable view over larger content.
class ScrollRect : public UIBehaviour {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // none: this object's rect
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    BoundEvent onValueChanged;  // no argument; read normalizedPosition
    Vector2 velocity{0};

    // 0 shows the left (bottom) end of the content, 1 the right (top) end.
    Vector2 normalizedPosition();
    void setNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void setHorizontalNormalizedPosition(float v);
    void setVerticalNormalizedPosition(float v);
    void stopMovement() { velocity = Vector2(0); }
    bool isDragging() const { return dragging_; }

    unsigned handledEvents() const override {
        return PointerEvents::InitializeDrag | PointerEvents::BeginDrag | PointerEvents::Drag | PointerEvents::EndDrag |
               PointerEvents::Scroll;
    }
    void onInitializePotentialDrag(PointerEventData& e) override;
    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onEndDrag(PointerEventData& e) override;
    void onScroll(PointerEventData& e) override;
    void lateUpdate() override;
    void onDisable() override;

private:
    struct Box {
        Vector2 min{0}, max{0};
        Vector2 size() const { return max - min; }
    };
    RectTransform* view() const;
    Box viewBounds() const;
    Box contentBounds() const;
    Vector2 calculateOffset(Vector2 delta) const;
    void setContentPosition(Vector2 p);
    void setNormalized(float v, int axis);
    bool dragging_ = false;
    Vector2 pointerStartLocal_{0};
    Vector2 contentStart_{0};
    Vector2 prevPosition_{0};
    bool hasPrev_ = false;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerScrollRectTypes();

}  // namespace engine
