/*
 * Decides whether a UI control may be used and colours its graphic to match. Pointer events update
 * the pressed state and recolour at once, while the late update recolours again to catch changes
 * that come without an event, such as a group being switched off. Button adds a click that passes
 * the same interactable test.
 */
#include "platform/ui/Selectable.h"

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

namespace engine {

bool Selectable::isInteractable() const {
    if (!interactable) return false;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        bool stop = false;
        for (const auto& c : t->gameObject().components()) {
            auto* g = c->destroyedFlag() ? nullptr : componentCast<CanvasGroup>(c.get());
            // Disabled or destroyed groups have no say.
            if (!g || !g->enabled()) continue;
            if (!g->interactable) return false;
            stop = stop || g->ignoreParentGroups;
        }
        // Stopping only after the whole object is checked lets a second group on it still refuse.
        // Groups further up are then ignored, even non-interactable ones.
        if (stop) break;
    }
    return true;
}

Graphic* Selectable::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return getComponent<Graphic>();
}

void Selectable::onPointerDown(PointerEventData&) {
    if (!isInteractable()) return;
    pressed_ = true;
    applyTint();
}

void Selectable::onPointerUp(PointerEventData&) {
    // Cleared without an interactable test, so a control blocked during a press does not stay
    // pressed.
    pressed_ = false;
    applyTint();
}

void Selectable::applyTint() {
    Graphic* g = graphic();
    if (!g) return;
    if (transition != Transition::ColorTint) {
        // White replaces any state colour left from before the transition was changed.
        g->tint = Color::white();
        return;
    }
    // The first match wins: a disabled control shows disabledColor even while pressed or selected.
    Color c = !isInteractable() ? disabledColor : pressed_ ? pressedColor : selected_ ? selectedColor : normalColor;
    g->tint = c * colorMultiplier;
}

void Selectable::lateUpdate() { applyTint(); }

void Selectable::onDisable() {
    pressed_ = false;
    if (Graphic* g = graphic()) g->tint = Color::white();
}

void Button::onPointerClick(PointerEventData&) {
    // Tested again here because the control may have been blocked since the press.
    if (!isActiveAndEnabled() || !isInteractable()) return;
    onClick.invoke();
}

void registerSelectableTypes() {
    registerType<Selectable>("Selectable")
        .field("interactable", &Selectable::interactable)
        .enumField("transition", &Selectable::transition, {"None", "ColorTint"})
        .field("targetGraphic", &Selectable::targetGraphic)
        .field("normalColor", &Selectable::normalColor)
        .field("highlightedColor", &Selectable::highlightedColor)
        .field("pressedColor", &Selectable::pressedColor)
        .field("selectedColor", &Selectable::selectedColor)
        .field("disabledColor", &Selectable::disabledColor)
        .field("colorMultiplier", &Selectable::colorMultiplier);

    registerType<Button>("Button").base<Selectable>().field("onClick", &Button::onClick);
}

}  // namespace engine
