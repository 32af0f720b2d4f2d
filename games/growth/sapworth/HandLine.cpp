/*
 * Draws the pointer's drag as a line on the UI. start() looks up the three child rects by name and
 * hides them. update() then moves the two end points from the mouse state and rebuilds the line
 * from those end points on each frame, so the end points are the sole source of its geometry.
 */
#include "games/growth/sapworth/HandLine.h"

#include <cmath>

#include "framework/helpers/Utils.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace sapworth {

void HandLine::start() {
    auto rectOf = [this](const char* name) -> RectTransform* {
        Transform* t = transform().find(name);
        return t ? t->gameObject().getComponent<RectTransform>() : nullptr;
    };
    anchor1 = rectOf("point1");
    anchor2 = rectOf("point2");
    line = rectOf("line");
    show(false);
}

void HandLine::show(bool on) {
    for (RectTransform* r : {anchor1.get(), anchor2.get(), line.get()})
        if (r) r->gameObject().setActive(on);
}

void HandLine::update() {
    RectTransform* a1 = anchor1.get();
    RectTransform* a2 = anchor2.get();
    RectTransform* l = line.get();
    // With one of the three children missing, the whole gesture is skipped, while show() still
    // handles whichever ones exist.
    if (!a1 || !a2 || !l) return;
    auto* panel = getComponent<RectTransform>();
    const Vector3 mp = Input::mousePosition();
    const Vector3 p(Utils::ScreenPtToRectPoint(Vector2(mp.x, mp.y), panel), 0);
    if (Input::getMouseButtonDown(0)) {
        a1->transform().setLocalPosition(p);
        a2->transform().setLocalPosition(p);
        show(true);
    } else if (Input::getMouseButton(0)) {
        a2->transform().setLocalPosition(p);
    } else if (Input::getMouseButtonUp(0)) {
        a2->transform().setLocalPosition(p);
        show(false);
    }
    // The line is placed at the first point, turned towards the second and given their distance as
    // width. From (0,0) to (3,4) that is about 53.1 degrees and width 5; on the press both points
    // coincide, giving width 0 and angle 0.
    const Vector3 from = a1->transform().localPosition(), to = a2->transform().localPosition();
    const Vector3 d = to - from;
    l->transform().setLocalPosition(from);
    l->transform().setLocalRotation(math::euler(0, 0, std::atan2(d.y, d.x) / math::Deg2Rad));
    Vector2 size = l->sizeDelta();
    l->setSizeDelta(Vector2(std::sqrt(d.x * d.x + d.y * d.y), size.y));
}

void registerHandLineTypes() { engine::registerType<HandLine>("HandLine"); }

}  // namespace sapworth
