/*
 * Scrolls a content rect behind a view by changing its anchored position, from drags, the wheel,
 * inertia or a normalized value. Content and view are compared as boxes in the view's local space,
 * and one correction step tells how far the content must move to cover the view again. A drag
 * works from the pointer and content positions kept at its start, so later drag events do nothing
 * without that start. The late update measures velocity during a drag, then uses it to coast or
 * spring back.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

namespace engine {

namespace {
// Turns an overshoot into a resisted one that grows ever slower and stays below viewSize: 100 past
// the edge of a 200 view gives (1 - 1 / 1.275) * 200, about 43. The sign follows `over`.
float rubberDelta(float over, float viewSize) {
    if (!(viewSize > 0)) return 0;
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}
}  // namespace

RectTransform* ScrollRect::view() const {
    if (RectTransform* v = viewport.get()) return v;
    return rectTransform();
}

ScrollRect::Box ScrollRect::viewBounds() const {
    Box b;
    if (RectTransform* v = view()) {
        math::Rect r = v->rect();
        b.min = {r.xMin(), r.yMin()};
        b.max = {r.xMax(), r.yMax()};
    }
    return b;
}

ScrollRect::Box ScrollRect::contentBounds() const {
    Box b;
    RectTransform* c = content.get();
    RectTransform* v = view();
    if (!c || !v) return b;
    // World corners taken into the view's space let the content's own scale and rotation count.
    auto corners = c->worldCorners();
    b.min = Vector2(INFINITY);
    b.max = Vector2(-INFINITY);
    for (auto& w : corners) {
        Vector3 l = v->transform().inverseTransformPoint(w);
        b.min = glm::min(b.min, Vector2(l.x, l.y));
        b.max = glm::max(b.max, Vector2(l.x, l.y));
    }
    // Content smaller than the view counts as view-sized, around the content's pivot.
    Box vb = viewBounds();
    Vector2 size = b.size(), centre = (b.min + b.max) * 0.5f;
    Vector2 excess = vb.size() - size;
    for (int a = 0; a < 2; ++a)
        if (excess[a] > 0) {
            // Shifting the centre keeps the pivot's side in place: content at 200..300 in a 0..300
            // view with pivot 1 has excess 200, so its centre goes from 250 to 150 and the box
            // becomes 0..300.
            centre[a] -= excess[a] * (c->pivot()[a] - 0.5f);
            size[a] = vb.size()[a];
        }
    b.min = centre - size * 0.5f;
    b.max = centre + size * 0.5f;
    return b;
}

// Returns the move that closes any gap between content and view edges after `delta`. With a view
// of 0..200 and content of 0..500, a delta of 30 opens a gap on the left and gives -30.
// contentBounds is at least view-sized, so an axis can have a gap on one side only.
Vector2 ScrollRect::calculateOffset(Vector2 delta) const {
    Vector2 offset{0};
    if (movementType == MovementType::Unrestricted) return offset;
    Box cb = contentBounds(), vb = viewBounds();
    Vector2 mn = cb.min, mx = cb.max;
    if (horizontal) {
        mn.x += delta.x;
        mx.x += delta.x;
        float maxOffset = vb.max.x - mx.x, minOffset = vb.min.x - mn.x;
        if (minOffset < -0.001f) offset.x = minOffset;
        else if (maxOffset > 0.001f) offset.x = maxOffset;
    }
    if (vertical) {
        mn.y += delta.y;
        mx.y += delta.y;
        float maxOffset = vb.max.y - mx.y, minOffset = vb.min.y - mn.y;
        if (maxOffset > 0.001f) offset.y = maxOffset;
        else if (minOffset < -0.001f) offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::setContentPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 cur = c->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    // Listeners run after the position is written, and only if it changed.
    if (p != cur) {
        c->setAnchoredPosition(p);
        onValueChanged.invoke();
    }
}

// Stops coasting content on the press; an elastic pull-back still goes on, since lateUpdate also
// acts on a non-zero offset.
void ScrollRect::onInitializePotentialDrag(PointerEventData&) { velocity = Vector2(0); }

void ScrollRect::onBeginDrag(PointerEventData& e) {
    RectTransform* v = view();
    if (!v || !content || !isActiveAndEnabled()) return;
    RectTransformUtility::screenPointToLocalPointInRectangle(*v, e.position, e.pressEventCamera(), pointerStartLocal_);
    contentStart_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::onDrag(PointerEventData& e) {
    RectTransform* v = view();
    if (!dragging_ || !v || !content) return;
    Vector2 local;
    if (!RectTransformUtility::screenPointToLocalPointInRectangle(*v, e.position, e.pressEventCamera(), local)) return;
    // Measured from the drag's start, not the last event, so resistance applied earlier does not
    // build up.
    Vector2 pos = contentStart_ + (local - pointerStartLocal_);
    Vector2 offset = calculateOffset(pos - content->anchoredPosition());
    pos += offset;
    // pos is at the edge by now. Elastic lets part of the overshoot back in: an offset of -100 in
    // a 200 view puts the content about 43 past the edge.
    if (movementType == MovementType::Elastic) {
        Box vb = viewBounds();
        if (offset.x != 0) pos.x -= rubberDelta(offset.x, vb.size().x);
        if (offset.y != 0) pos.y -= rubberDelta(offset.y, vb.size().y);
    }
    setContentPosition(pos);
}

void ScrollRect::onEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::onScroll(PointerEventData& e) {
    if (!content) return;
    Vector2 delta = e.scrollDelta;
    delta.y = -delta.y;  // the wheel turned up shows what is above
    // With one axis allowed, the stronger wheel direction drives it: (3, 1) becomes (0, 3).
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 pos = content->anchoredPosition() + delta * scrollSensitivity * 20.0f;
    // Elastic content may overshoot here; lateUpdate pulls it back.
    if (movementType == MovementType::Clamped) pos += calculateOffset(pos - content->anchoredPosition());
    setContentPosition(pos);
}

void ScrollRect::lateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    float dt = Time::unscaledDeltaTime();
    Vector2 offset = calculateOffset(Vector2(0));
    if (!dragging_ && (offset != Vector2(0) || velocity != Vector2(0)) && dt > 0) {
        Vector2 pos = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            if (movementType == MovementType::Elastic && offset[a] != 0) {
                float speed = velocity[a];
                // The spring starts from the current velocity, so a release flows into the
                // pull-back. The floor on elasticity keeps the smoothing time above zero.
                pos[a] = math::smoothDamp(pos[a], pos[a] + offset[a], speed, std::max(elasticity, 1e-4f), dt);
                if (std::fabs(speed) < 1) speed = 0;
                velocity[a] = speed;
            } else if (inertia) {
                // Decay is per second, whatever the frame rate: at 0.135, a speed of 1000 is 135 a
                // second later. Speeds under 1 become zero so the motion ends.
                velocity[a] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity[a]) < 1) velocity[a] = 0;
                pos[a] += velocity[a] * dt;
            } else {
                velocity[a] = 0;
            }
        }
        if (movementType == MovementType::Clamped) pos += calculateOffset(pos - c->anchoredPosition());
        setContentPosition(pos);
    }
    if (dragging_ && inertia && dt > 0 && hasPrev_) {
        Vector2 v = (c->anchoredPosition() - prevPosition_) / dt;
        // Blending evens out jerky frames: at dt = 0.02 the velocity goes 20% of the way to the
        // latest speed.
        velocity = math::lerp(velocity, v, dt * 10);
    }
    // Kept outside drags too, so a drag's first measurement spans one update.
    prevPosition_ = c->anchoredPosition();
    hasPrev_ = true;
}

void ScrollRect::onDisable() {
    dragging_ = false;
    velocity = Vector2(0);
}

Vector2 ScrollRect::normalizedPosition() {
    Box cb = contentBounds(), vb = viewBounds();
    Vector2 out;
    for (int a = 0; a < 2; ++a) {
        float hidden = cb.size()[a] - vb.size()[a];
        // Nothing is hidden, so dividing is ruled out; the answer is just one end or the other.
        if (hidden <= 1e-4f) out[a] = vb.min[a] > cb.min[a] ? 1.0f : 0.0f;
        else out[a] = (vb.min[a] - cb.min[a]) / hidden;
    }
    return out;
}

void ScrollRect::setNormalized(float v, int axis) {
    RectTransform* c = content.get();
    if (!c || std::isnan(v)) return;
    Box cb = contentBounds(), vb = viewBounds();
    float hidden = cb.size()[axis] - vb.size()[axis];
    // Inverse of normalizedPosition: 0.25 with 300 hidden puts the content's low edge 75 below the
    // view's. v is not clamped, and the axis flags are not consulted.
    float targetMin = vb.min[axis] - v * hidden;
    float move = targetMin - cb.min[axis];
    // A listener that writes the same value back stops here instead of raising the event again.
    if (std::fabs(move) <= 0.01f) return;
    Vector2 p = c->anchoredPosition();
    p[axis] += move;
    c->setAnchoredPosition(p);
    velocity[axis] = 0;
    onValueChanged.invoke();
}

void ScrollRect::setNormalizedPosition(Vector2 p) {
    // Each axis that moves raises onValueChanged, so one call can raise it twice.
    setNormalized(p.x, 0);
    setNormalized(p.y, 1);
}

void ScrollRect::setHorizontalNormalizedPosition(float v) { setNormalized(v, 0); }
void ScrollRect::setVerticalNormalizedPosition(float v) { setNormalized(v, 1); }

void registerScrollRectTypes() {
    registerType<ScrollRect>("ScrollRect")
        .field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .enumField("movementType", &ScrollRect::movementType, {"Unrestricted", "Elastic", "Clamped"})
        .field("elasticity", &ScrollRect::elasticity)
        .field("inertia", &ScrollRect::inertia)
        .field("decelerationRate", &ScrollRect::decelerationRate)
        .field("scrollSensitivity", &ScrollRect::scrollSensitivity)
        .field("onValueChanged", &ScrollRect::onValueChanged);
}

}  // namespace engine
