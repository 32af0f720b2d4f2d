#include "platform/ui/RectTransform.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/CopyScope.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"

namespace engine {

namespace {
Vector2 localXY(const Transform& t) {
    Vector3 p = t.localPosition();
    return {p.x, p.y};
}
}  // namespace

// A rect made anywhere may be the parent rect (or the first rect above) of others; not one made in a copy
// being built (nothing but the copy lies below it).
RectTransform::RectTransform() {
    if (!CopyScope::active()) Transform::hierarchyChanged();
}

// Kept until a parent changes or a component goes anywhere (and looked up again once it is destroyed).
RectTransform* RectTransform::findParentRect() const {
    const unsigned long epoch = Transform::hierarchyEpoch();
    Transform* p = transform().parent();
    parentRect_ = p ? p->gameObject().getComponent<RectTransform>() : nullptr;
    parentRectEpoch_ = epoch;
    return parentRect_;
}

Vector2 RectTransform::parentSize() const {
    RectTransform* p = parentRect();
    return p ? p->rect().size() : Vector2(0);
}

namespace {

// What lies above a transform on the way up: the first RectTransform at or above it, and the topmost
// canvas on the plain transforms below that one. Kept per transform (a small table by address) until
// the hierarchy epoch moves, so that the rects below one plain ancestor walk past it once.
struct Above {
    const Transform* key = nullptr;
    unsigned long epoch = 0;
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;
};
constexpr std::size_t kAboveSlots = 1024;

Above& aboveSlot(const Transform* t) {
    thread_local Above table[kAboveSlots];
    const auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t)) * 0x9E3779B97F4A7C15ull;
    return table[h >> 54];  // the top 10 bits
}

Above above(const Transform* t) {
    const unsigned long epoch = Transform::hierarchyEpoch();
    thread_local std::vector<std::pair<const Transform*, Canvas*>> path;
    const std::size_t base = path.size();
    Above top;  // what lies above the highest plain transform of the path
    for (; t; t = t->parent()) {
        const Above& kept = aboveSlot(t);
        if (kept.key == t && kept.epoch == epoch) {
            top = kept;
            break;
        }
        RectTransform* rt = nullptr;
        Canvas* canvas = nullptr;
        for (const auto& c : t->gameObject().components()) {
            if (c->destroyedFlag()) continue;
            if (!rt) rt = componentCast<RectTransform>(c.get());
            if (!canvas) canvas = componentCast<Canvas>(c.get());
        }
        if (rt) {
            top.rect = rt;
            aboveSlot(t) = {t, epoch, rt, nullptr};
            break;
        }
        path.emplace_back(t, canvas);
    }
    // Down the path: a canvas higher up wins over one lower down.
    for (std::size_t i = path.size(); i-- > base;) {
        auto [node, canvas] = path[i];
        top = {node, epoch, top.rect, top.canvas ? top.canvas : canvas};
        aboveSlot(node) = top;
    }
    path.resize(base);
    return top;
}

// The topmost canvas on `t` or above it: the first rect's answer, else the topmost canvas on the plain
// transforms on the way there.
Canvas* canvasAtOrAbove(const Transform* t) {
    Above a = above(t);
    Canvas* found = a.rect ? a.rect->rootCanvas() : nullptr;
    return found ? found : a.canvas;
}

}  // namespace

// The topmost canvas: the parent rect's answer, or this object's own canvas when the parent has none.
// Kept until a parent changes or a canvas comes or goes anywhere.
Canvas* RectTransform::findRootCanvas() const {
    const unsigned long epoch = Transform::hierarchyEpoch();
    Canvas* found = nullptr;
    if (RectTransform* pr = parentRect()) {
        found = pr->rootCanvas();
    } else if (const Transform* parent = transform().parent()) {
        found = canvasAtOrAbove(parent);
    }
    if (!found) found = gameObject().getComponent<Canvas>();
    rootCanvas_ = found;
    rootCanvasEpoch_ = epoch;
    return found;
}

// Called in a copy once every object and component of it is made (under its parent in the copy), before
// anything in it woke. The copy's parent rect is the copy of the source's when the source's parent lies in
// the copy (its components are copies of the source parent's, in order). Its root canvas is the source's,
// mapped, when the copy sits where the source sits: the chain up to the copy's root is a copy of the
// source's, and above it is the same. A canvas or rect left out of the copy, or an answer not kept for the
// current hierarchy, is looked up as usual.
void RectTransform::keepAnswersOf(const RectTransform& src, const CloneContext& ctx) {
    const unsigned long epoch = Transform::hierarchyEpoch();
    auto copied = [&ctx](const Object* o) { return ctx.remap(o) != o; };
    const Transform* sp = src.transform().parent();
    if (!sp || !copied(sp) || transform().parent() != ctx.remap(sp)) return;
    if (src.parentRectEpoch_ == epoch) {
        RectTransform* p = src.parentRect_;
        if (!p) {
            parentRect_ = nullptr;
            parentRectEpoch_ = epoch;
        } else if (!p->destroyedFlag() && copied(p)) {
            parentRect_ = static_cast<RectTransform*>(static_cast<Component*>(ctx.remap(p)));
            parentRectEpoch_ = epoch;
        }
    }
    if (src.rootCanvasEpoch_ != epoch) return;
    const Transform* top = sp;
    while (top->parent() && copied(top->parent())) top = top->parent();
    if (static_cast<const Transform*>(ctx.remap(top))->parent() != top->parent()) return;
    Canvas* c = src.rootCanvas_;
    if (!c) {
        rootCanvas_ = nullptr;
    } else if (c->destroyedFlag()) {
        return;
    } else if (copied(c)) {
        rootCanvas_ = static_cast<Canvas*>(static_cast<Component*>(ctx.remap(c)));
    } else if (!copied(&c->gameObject())) {
        rootCanvas_ = c;
    } else {
        return;
    }
    rootCanvasEpoch_ = epoch;
}

unsigned long RectTransform::s_epoch = 1;

void RectTransform::changed() {
    ++s_epoch;
    // The canvas being laid out is laid out to the end anyway.
    if (Canvas::layingOut()) return;
    if (Canvas* c = rootCanvas()) c->layoutDirty_ = true;  // rootCanvas() is the topmost one
}

math::Rect RectTransform::rect() const {
    if (rectEpoch_ == s_epoch) return rect_;
    Vector2 size = driver_ ? drivenSize_ : parentSize() * (anchorMax_ - anchorMin_) + sizeDelta_;
    rect_ = {-size.x * pivot_.x, -size.y * pivot_.y, size.x, size.y};
    rectEpoch_ = s_epoch;
    return rect_;
}

Vector2 RectTransform::referencePoint(const math::Rect& parent) const {
    Vector2 lo{parent.x, parent.y};
    Vector2 size = parent.size();
    Vector2 aMin = lo + anchorMin_ * size;
    Vector2 aMax = lo + anchorMax_ * size;
    return aMin + (aMax - aMin) * pivot_;
}

Vector2 RectTransform::anchoredPosition() const {
    if (driver_) return anchoredPosition_;
    if (!parentRect()) return localXY(transform());
    if (hasPlaced_) return anchoredPosition_ + (localXY(transform()) - placed_);
    return anchoredPosition_;
}

void RectTransform::absorbTransformMove() {
    if (!driver_ && parentRect() && hasPlaced_) {
        anchoredPosition_ = anchoredPosition();
        placed_ = localXY(transform());
    }
}

void RectTransform::place() {
    if (driver_) return;
    RectTransform* p = parentRect();
    if (!p) {
        hasPlaced_ = false;
        return;
    }
    // anchoredPosition(), with no driver and a parent rect.
    if (hasPlaced_) anchoredPosition_ = anchoredPosition_ + (localXY(transform()) - placed_);
    Vector2 xy = referencePoint(p->rect()) + anchoredPosition_;
    Vector3 lp = transform().localPosition();
    if (lp.x != xy.x || lp.y != xy.y) transform().setLocalPosition({xy.x, xy.y, lp.z});
    placed_ = xy;
    hasPlaced_ = true;
    placedParent_ = transform().parent();
}

// The outermost rect first (recursion instead of a list: no allocation).
void RectTransform::placeChain() {
    if (RectTransform* p = parentRect()) p->placeChain();
    if (driver_) driver_->placeRoot();
    else place();
}

void RectTransform::setAnchorMin(Vector2 v) {
    absorbTransformMove();
    changed();
    anchorMin_ = v;
    if (awake_) place();
}

void RectTransform::setAnchorMax(Vector2 v) {
    absorbTransformMove();
    changed();
    anchorMax_ = v;
    if (awake_) place();
}

void RectTransform::setPivot(Vector2 v) {
    absorbTransformMove();
    changed();
    pivot_ = v;
    if (awake_) place();
}

void RectTransform::setSizeDelta(Vector2 v) {
    absorbTransformMove();
    changed();
    sizeDelta_ = v;
    if (awake_) place();
}

void RectTransform::setAnchoredPosition(Vector2 v) {
    changed();
    if (!driver_ && !parentRect()) {
        Vector3 lp = transform().localPosition();
        transform().setLocalPosition({v.x, v.y, lp.z});
        anchoredPosition_ = v;
        return;
    }
    anchoredPosition_ = v;
    if (hasPlaced_) placed_ = localXY(transform());
    if (awake_) place();
}

Vector3 RectTransform::anchoredPosition3D() const {
    Vector2 a = anchoredPosition();
    return {a.x, a.y, transform().localPosition().z};
}

void RectTransform::setAnchoredPosition3D(const Vector3& v) {
    Vector3 lp = transform().localPosition();
    transform().setLocalPosition({lp.x, lp.y, v.z});
    setAnchoredPosition({v.x, v.y});
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }

Vector2 RectTransform::offsetMax() const { return anchoredPosition() + sizeDelta_ * (Vector2(1) - pivot_); }

void RectTransform::setOffsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    absorbTransformMove();
    changed();
    sizeDelta_ -= offset;
    Vector2 a = anchoredPosition() + offset * (Vector2(1) - pivot_);
    setAnchoredPosition(a);
}

void RectTransform::setOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    absorbTransformMove();
    changed();
    sizeDelta_ += offset;
    Vector2 a = anchoredPosition() + offset * pivot_;
    setAnchoredPosition(a);
}

std::array<Vector3, 4> RectTransform::localCorners() const {
    math::Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
            Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::worldCorners() {
    placeChain();
    auto c = localCorners();
    Matrix4x4 m = transform().localToWorldMatrix();
    for (auto& p : c) p = Vector3(m * Vector4(p, 1));
    return c;
}

void RectTransform::getWorldCorners(Vector3 out[4]) {
    auto c = worldCorners();
    for (int i = 0; i < 4; ++i) out[i] = c[i];
}

void RectTransform::getLocalCorners(Vector3 out[4]) const {
    auto c = localCorners();
    for (int i = 0; i < 4; ++i) out[i] = c[i];
}

void RectTransform::setSizeWithCurrentAnchors(Axis axis, float size) {
    int i = axis == Axis::Horizontal ? 0 : 1;
    Vector2 sd = sizeDelta_;
    sd[i] = size - parentSize()[i] * (anchorMax_[i] - anchorMin_[i]);
    setSizeDelta(sd);
}

void RectTransform::setInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    absorbTransformMove();
    changed();
    float anchor = end ? 1.0f : 0.0f;
    anchorMin_[axis] = anchor;
    anchorMax_[axis] = anchor;
    sizeDelta_[axis] = size;
    Vector2 a = anchoredPosition();
    a[axis] = end ? -inset - size * (1 - pivot_[axis]) : inset + size * pivot_[axis];
    setAnchoredPosition(a);
}

// onEnable follows and tells the canvas; the rects that may read this one as their parent go now. The
// rects above that are awake were placed when they woke (what moved them since goes through the layout
// pass); only those not awake yet are placed first.
void RectTransform::awake() {
    awake_ = true;
    ++s_epoch;
    if (RectTransform* p = parentRect(); p && !p->awake_) p->placeChain();
    if (driver_) driver_->placeRoot();
    else place();
}

// Activation and removal change which rects the layout pass sees (and the parent rect of children).
void RectTransform::onEnable() { changed(); }

void RectTransform::onDisable() { leave(); }

void RectTransform::onDestroy() { leave(); }

// Inside a subtree being destroyed, the topmost canvas is the one above the subtree when there is one
// (it stays and lays out again), else one of the subtree's own (it goes): found once per destroy, not
// once per rect.
void RectTransform::leave() {
    const Scene* scene = gameObject().scene();
    const GameObject* top = scene ? scene->teardownRootOf(gameObject()) : nullptr;
    if (!top) {
        changed();
        return;
    }
    ++s_epoch;
    if (Canvas::layingOut()) return;
    struct Kept {
        const GameObject* top = nullptr;
        unsigned long epoch = 0;
        Canvas* canvas = nullptr;
    };
    thread_local Kept kept;
    const unsigned long epoch = Transform::hierarchyEpoch();
    if (kept.top != top || kept.epoch != epoch) {
        const Transform* parent = top->transform().parent();
        kept = {top, epoch, parent ? canvasAtOrAbove(parent) : nullptr};
    }
    if (kept.canvas) kept.canvas->layoutDirty_ = true;
}

void RectTransform::onParentChanged() {
    changed();
    if (!awake_ || driver_) return;
    Transform* parent = transform().parent();
    if (hasPlaced_ && parent == placedParent_) return;
    RectTransform* p = parentRect();
    if (!p) {
        hasPlaced_ = false;
        placedParent_ = parent;
        return;
    }
    // The Transform keeps its local (or world) pose across the move: read the anchored position from it.
    Vector2 xy = localXY(transform());
    anchoredPosition_ = xy - referencePoint(p->rect());
    placed_ = xy;
    hasPlaced_ = true;
    placedParent_ = parent;
}

namespace {

// Offsets depend on the anchors and pivot: a file's offsets apply once all its fields are read.
void offsetField(TypeBuilder<RectTransform>& b, const std::string& name, bool isMin) {
    FieldInfo f;
    f.name = name;
    f.read = [isMin](Component& c, const nlohmann::json& j, LoadContext& ctx) {
        Vector2 v;
        FieldCodec<Vector2>::read(j, v, ctx);
        auto* rt = static_cast<RectTransform*>(&c);
        ctx.deferRef(".", [rt, v, isMin](GameObject*) {
            if (isMin) rt->setOffsetMin(v);
            else rt->setOffsetMax(v);
            return true;
        });
    };
    f.copy = [](const Component&, Component&, CloneContext&) {};
    b.info().fields.push_back(std::move(f));
}

}  // namespace

void registerRectTransformTypes() {
    auto rect = registerType<RectTransform>("RectTransform")
                    .field("anchorMin", &RectTransform::anchorMin_)
                    .field("anchorMax", &RectTransform::anchorMax_)
                    .field("pivot", &RectTransform::pivot_)
                    .field("sizeDelta", &RectTransform::sizeDelta_);
    {
        FieldInfo f;
        f.name = "anchoredPosition";
        f.read = [](Component& c, const nlohmann::json& j, LoadContext& ctx) {
            FieldCodec<Vector2>::read(j, static_cast<RectTransform&>(c).anchoredPosition_, ctx);
        };
        f.copy = [](const Component& s, Component& d, CloneContext& ctx) {
            auto& src = static_cast<const RectTransform&>(s);
            auto& dst = static_cast<RectTransform&>(d);
            dst.anchoredPosition_ = src.anchoredPosition();
            dst.keepAnswersOf(src, ctx);
        };
        rect.info().fields.push_back(std::move(f));
    }
    offsetField(rect, "offsetMin", true);
    offsetField(rect, "offsetMax", false);
}

}  // namespace engine
