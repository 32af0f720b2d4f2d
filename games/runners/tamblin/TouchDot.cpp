/*
 * Turns a held press into an aim offset in the local units of this object's rectangle. Each update
 * handles press, release and hold in that order, with the dot's active flag as the record of a
 * drag in progress. The last offset stays readable after the release.
 */
#include "games/runners/tamblin/TouchDot.h"

#include "framework/helpers/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace tamblin {

void TouchDot::show(bool on) {
    if (RectTransform* c = circle.get()) c->gameObject().setActive(on);
    if (RectTransform* d = dot.get()) d->gameObject().setActive(on);
}

bool TouchDot::shown() const {
    RectTransform* d = dot.get();
    return d && d->gameObject().activeSelf();
}

void TouchDot::start() { show(false); }

void TouchDot::update() {
    auto localPoint = [this] {
        Vector3 m = Input::mousePosition();
        return Vector3(Utils::ScreenPtToRectPoint(Vector2(m.x, m.y), getComponent<RectTransform>(), nullptr), 0);
    };
    // A press that starts over a control leaves the dot hidden, so the hold step below skips it.
    if (Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) {
        _touchDown = localPoint();
        if (RectTransform* c = circle.get()) c->transform().setLocalPosition(_touchDown);
        show(true);
    }
    if (Input::getMouseButtonUp(0)) show(false);
    if (Input::getMouseButton(0) && shown()) {
        const Vector3 p = localPoint();
        if (RectTransform* d = dot.get()) d->transform().setLocalPosition(p);
        // Pressed at (100, 50) with the finger now at (130, 90), this gives (30, 40, 0).
        _direction = p - _touchDown;
    }
}

void registerTouchDotTypes() {
    engine::registerType<TouchDot>("tamblin.TouchDot")
        .field("showTouchDot", &TouchDot::showTouchDot)
        .field("circle", &TouchDot::circle)
        .field("dot", &TouchDot::dot);
}

}  // namespace tamblin
