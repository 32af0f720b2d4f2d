/*
 * Turns presses and drags along a track into a clamped value and shows it by moving the anchors of
 * the fill and the handle. Pointer input passes through updateDrag as a track fraction, then
 * through setNormalizedValue to setValue, which stores it, refreshes the visuals and fires the
 * event on a change. The bounds are public fields, so reads clamp again and lateUpdate repeats the
 * visuals.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

namespace engine {

float Slider::clampValue(float v) const {
    // Bounds given in reverse order are sorted here, so minValue may exceed maxValue.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN compares false with everything and could slip through a clamp, so it becomes the lower
    // bound.
    if (std::isnan(v)) v = lo;
    v = math::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

float Slider::value() const { return clampValue(value_); }

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
    updateVisuals();
}

void Slider::setValue(float v) {
    float before = value();
    setValueWithoutNotify(v);
    // The value is stored and the visuals are updated before listeners run, so a listener that
    // reads value() gets the new one.
    if (value_ != before) onValueChanged.invoke(value_);
}

float Slider::normalizedValue() const {
    if (std::fabs(maxValue - minValue) < 1e-12f) return 0;
    return math::inverseLerp(minValue, maxValue, value());
}

void Slider::setNormalizedValue(float v) { setValue(math::lerp(minValue, maxValue, v)); }

void Slider::onPointerDown(PointerEventData& e) {
    if (!isInteractable()) return;
    Selectable::onPointerDown(e);
    offset_ = Vector2(0);
    RectTransform* handle = handleRect.get();
    // A press on the handle records the grab point, which updateDrag subtracts so that the handle
    // does not jump under the pointer. A press elsewhere moves the value at once.
    if (handle && RectTransformUtility::rectangleContainsScreenPoint(*handle, e.position, e.enterEventCamera())) {
        Vector2 local;
        if (RectTransformUtility::screenPointToLocalPointInRectangle(*handle, e.position, e.pressEventCamera(), local))
            offset_ = local;
    } else {
        updateDrag(e);
    }
}

void Slider::onInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::onDrag(PointerEventData& e) {
    if (!isInteractable()) return;
    updateDrag(e);
}

void Slider::updateDrag(const PointerEventData& e) {
    // The handle moves inside its parent; without a handle the fill's parent (or the slider) is the track.
    RectTransform* track = nullptr;
    if (RectTransform* h = handleRect.get()) track = h->parentRect();
    if (!track)
        if (RectTransform* f = fillRect.get()) track = f->parentRect();
    if (!track) track = rectTransform();
    if (!track) return;
    math::Rect r = track->rect();
    int a = axis();
    // Written as a negation so that a NaN size is refused along with zero, before the division
    // below.
    if (!(r.size()[a] > 0)) return;
    Vector2 local;
    if (!RectTransformUtility::screenPointToLocalPointInRectangle(*track, e.position, e.pressEventCamera(), local)) return;
    // On a track with x = -100 and width 200, local x 50 gives (50 + 100) / 200 = 0.75, or 0.25
    // when reversed.
    float t = math::clamp01((local[a] - (a == 0 ? r.x : r.y) - offset_[a]) / r.size()[a]);
    setNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::updateVisuals() {
    float n = normalizedValue();
    int a = axis();
    if (RectTransform* f = fillRect.get()) {
        Image* img = f->gameObject().getComponent<Image>();
        Vector2 lo{0, 0}, hi{1, 1};
        // A filled image keeps its full stretch and changes its fill amount. Otherwise the anchors
        // span the value: at 0.3 they run from 0 to 0.3, or from 0.7 to 1 when reversed.
        if (img && img->type == Image::Type::Filled) {
            img->setFillAmount(n);
        } else if (reversed()) {
            lo[a] = 1 - n;
        } else {
            hi[a] = n;
        }
        if (f->anchorMin() != lo) f->setAnchorMin(lo);
        if (f->anchorMax() != hi) f->setAnchorMax(hi);
    }
    if (RectTransform* h = handleRect.get()) {
        Vector2 lo{0, 0}, hi{1, 1};
        lo[a] = hi[a] = reversed() ? 1 - n : n;
        if (h->anchorMin() != lo) h->setAnchorMin(lo);
        if (h->anchorMax() != hi) h->setAnchorMax(hi);
    }
}

void Slider::start() {
    // Registration binds "value" straight to value_, so a loaded number is first clamped here,
    // without an event.
    value_ = clampValue(value_);
    updateVisuals();
}

void Slider::lateUpdate() {
    Selectable::lateUpdate();
    updateVisuals();
}

void registerSliderTypes() {
    registerType<Slider>("Slider")
        .base<Selectable>()
        .field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .enumField("direction", &Slider::direction, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"})
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("value", &Slider::value_)
        .field("onValueChanged", &Slider::onValueChanged);
}

}  // namespace engine
