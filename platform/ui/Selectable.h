#pragma once
// Controls the pointer can press: the interactable switch, the colour tint of the target graphic for
// each state, and the button with its click event.
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/ui/UIBehaviour.h"

namespace engine {

// The pressable base: interactable switch and colour tint.
class Selectable : public UIBehaviour {
public:
    enum class Transition { None, ColorTint };

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    Ref<Graphic> targetGraphic;  // none: the graphic on this object
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
    float colorMultiplier = 1;

    // Interactable here and in every canvas group above.
    bool isInteractable() const;
    bool isPressed() const { return pressed_; }
    Graphic* graphic() const;

    unsigned handledEvents() const override { return PointerEvents::Down | PointerEvents::Up; }
    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onSelect() override { selected_ = true; }
    void onDeselect() override { selected_ = false; }

    void lateUpdate() override;
    void onDisable() override;

protected:
    void applyTint();
    bool pressed_ = false;
    bool selected_ = false;
};

// A push button: a press and a release over it is a click, which fires onClick when interactable.
// Scene files bind onClick to component methods (with an argument such as the button object).
class Button : public Selectable {
public:
    BoundEvent onClick;

    unsigned handledEvents() const override { return Selectable::handledEvents() | PointerEvents::Click; }
    void onPointerClick(PointerEventData& e) override;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerSelectableTypes();

}  // namespace engine
