#pragma once
// A slider: a value between a minimum and a maximum, set by pressing or dragging along its rect, shown by
// a fill rect (or a filled image) and a handle.
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/ui/Selectable.h"

namespace engine {

// A value picked along a track.
class Slider : public Selectable {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    BoundEvent onValueChanged;  // argument: the value

    // Clamped between the bounds (rounded with wholeNumbers).
    float value() const;
    // Fires onValueChanged when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // 0 at the minimum, 1 at the maximum (0 when they are equal).
    float normalizedValue() const;
    void setNormalizedValue(float v);

    unsigned handledEvents() const override {
        return Selectable::handledEvents() | PointerEvents::InitializeDrag | PointerEvents::Drag;
    }
    void onPointerDown(PointerEventData& e) override;
    void onInitializePotentialDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void start() override;
    void lateUpdate() override;

private:
    friend void registerSliderTypes();
    float clampValue(float v) const;
    void updateDrag(const PointerEventData& e);
    void updateVisuals();
    int axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
    bool reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    float value_ = 0;
    Vector2 offset_{0};
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerSliderTypes();

}  // namespace engine
