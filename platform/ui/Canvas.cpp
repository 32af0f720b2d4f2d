/*
 * Places root canvases and runs layout below them. placeRoot sizes the rect of a screen-space root
 * to the screen divided by the scale factor, then puts its transform over the screen or in front
 * of its camera; layoutNow then lays out the subtree. updateCanvases does this for canvases that
 * are dirty or follow their contents, while forceUpdateCanvases does it for all in the list. Both
 * take that list from the scene's EventSystem, which canvases join and leave through the enable
 * and disable hooks. Rect lookups are kept against the hierarchy epoch, so code that changes the
 * hierarchy must move that epoch.
 */
#include "platform/ui/Canvas.h"

#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/CopyScope.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiDraw.h"

namespace engine {

bool Canvas::isRootCanvas() const { return const_cast<Canvas*>(this)->rootCanvas() == this; }

Canvas* Canvas::rootCanvas() { return rootCanvasVia(rectIfAny()); }

// Objects are compared rather than canvas pointers, so a canvas sharing its object with the root
// canvas answers with itself.
Canvas* Canvas::rootCanvasVia(const RectTransform* rt) {
    // The rect keeps the answer until the hierarchy changes.
    if (rt) {
        Canvas* c = rt->rootCanvas();
        return !c || &c->gameObject() == &gameObject() ? this : c;
    }
    // Without a rect, the climb goes on to the scene top, and the last canvas found, the highest
    // one, wins.
    Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>()) root = c;
    return root;
}

RenderMode Canvas::effectiveRenderMode() const {
    if (renderMode == RenderMode::ScreenSpaceCamera && !worldCamera) return RenderMode::ScreenSpaceOverlay;
    return renderMode;
}

// A nested canvas takes its root's factor, and a world-space root answers 1 even when it has an
// enabled scaler.
float Canvas::scaleFactor() const {
    if (!isRootCanvas()) return const_cast<Canvas*>(this)->rootCanvas()->scaleFactor();
    if (effectiveRenderMode() == RenderMode::WorldSpace) return 1;
    return scalerFactor();
}

float Canvas::scalerFactor() const {
    auto* scaler = getComponent<CanvasScaler>();
    if (!scaler || !scaler->enabled()) return 1;
    return scaler->computeScaleFactor({static_cast<float>(Screen::width()), static_cast<float>(Screen::height())});
}

Vector2 Canvas::size() const {
    auto* rt = getComponent<RectTransform>();
    return rt ? rt->rect().size() : Vector2(0);
}

Camera* Canvas::eventCamera() const {
    switch (effectiveRenderMode()) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        case RenderMode::ScreenSpaceCamera: return worldCamera.get();
        case RenderMode::WorldSpace: return worldCamera ? worldCamera.get() : Camera::main();
    }
    return nullptr;
}

RectTransform* Canvas::ensureRect() { return gameObject().getOrAddComponent<RectTransform>(); }

// The destroyed flag is tested besides the epoch, so a rect marked destroyed is not handed out.
// The epoch is stored after ensureRect, so a change made by adding the rect does not spoil the
// entry.
RectTransform* Canvas::keptRect() {
    if (rect_ && rectEpoch_ == Transform::hierarchyEpoch() && !rect_->destroyedFlag()) return rect_;
    rect_ = ensureRect();
    rectEpoch_ = Transform::hierarchyEpoch();
    return rect_;
}

// Only a rect that was found is kept; a missing one is looked up again on the next call.
RectTransform* Canvas::rectIfAny() const {
    if (rect_ && rectEpoch_ == Transform::hierarchyEpoch() && !rect_->destroyedFlag()) return rect_;
    RectTransform* rt = gameObject().getComponent<RectTransform>();
    if (rt) {
        rect_ = rt;
        rectEpoch_ = Transform::hierarchyEpoch();
    }
    return rt;
}

void Canvas::bindRect(bool on) { bindRect(getComponent<RectTransform>(), on); }

void Canvas::bindRect(RectTransform* rt, bool on) {
    if (!rt) return;
    if (on) {
        if (rt->driver_.get() != this) rt->driver_ = Ref<Canvas>(this);
        bound_ = true;
    } else {
        // Lets go only of a rect this canvas drives, so another canvas's claim on it survives.
        if (rt->driver_.get() == this) rt->driver_.reset();
        bound_ = false;
    }
}

int Canvas::s_layingOut = 0;

bool Canvas::placeRoot() {
    if (placedInWorld()) return false;
    RectTransform* rt = keptRect();
    bool driven = isActiveAndEnabled() && effectiveRenderMode() != RenderMode::WorldSpace && rootCanvasVia(rt) == this;
    bindRect(rt, driven);
    // The first placement, and a switch between driven and not driven, count as changes even when
    // the rect's values stay the same.
    bool changed = !placed_ || driven != lastDriven_;
    placed_ = true;
    lastDriven_ = driven;
    if (!driven) return changed;
    // A driven canvas is a root in screen space: its scale factor is its scaler's.
    float sf = scalerFactor();
    Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // A 540 x 960 screen with a factor of 0.5 gives a canvas of 1080 x 1920 units.
    Vector2 size = screen / sf;
    // Values are compared before writing, so an unchanged canvas leaves the rect epoch alone and
    // the results stamped with it stay usable.
    if (rt->drivenSize_ != size || rt->sizeDelta_ != size || rt->anchorMin_ != Vector2(0) ||
        rt->anchorMax_ != Vector2(0) || rt->pivot_ != Vector2(0.5f) || rt->anchoredPosition_ != Vector2(0)) {
        rt->drivenSize_ = size;
        rt->sizeDelta_ = size;
        rt->anchorMin_ = rt->anchorMax_ = Vector2(0);
        rt->pivot_ = Vector2(0.5f);
        rt->anchoredPosition_ = Vector2(0);
        ++RectTransform::s_epoch;
        changed = true;
    }
    changed = changed || size != lastSize_;
    lastSize_ = size;
    Transform& t = transform();
    if (effectiveRenderMode() == RenderMode::ScreenSpaceOverlay) {
        // In overlay mode world units are screen pixels: on a 540 x 960 screen the centre is (270,
        // 480), and a scale of 0.5 brings 1080 units back to 540 pixels.
        Vector3 pos{screen.x * 0.5f, screen.y * 0.5f, 0};
        if (t.position() != pos) t.setPosition(pos);
        if (t.rotation() != math::identity) t.setRotation(math::identity);
        if (t.localScale() != Vector3(sf, sf, sf)) t.setLocalScale(Vector3(sf, sf, sf));
        return changed;
    }
    // Not null here: a camera canvas without a camera counts as an overlay and has returned above,
    // and a world-space one is not driven.
    Camera* cam = worldCamera.get();
    Transform& ct = cam->transform();
    float d = planeDistance;
    // The height the camera sees at the plane. A 60 degree field of view at distance 100 gives 2 *
    // 100 * tan(30°), about 115.5 world units; spread over 1920 canvas units that is a scale of
    // about 0.06.
    float worldHeight = cam->orthographic ? 2 * cam->orthographicSize
                                          : 2 * d * std::tan(cam->fieldOfView * 0.5f * math::Deg2Rad);
    float s = worldHeight / size.y;
    Vector3 pos = ct.position() + ct.forward() * d;
    Quaternion rot = ct.rotation();
    if (t.position() != pos) t.setPosition(pos);
    if (t.rotation() != rot) t.setRotation(rot);
    if (t.localScale() != Vector3(s, s, s)) t.setLocalScale(Vector3(s, s, s));
    return changed;
}

// The counter, unlike a flag, keeps layingOut true when one layout runs inside another. The dirty
// mark is cleared last, so marks set on this canvas by its own layout do not ask for another pass.
void Canvas::layoutNow() {
    ++s_layingOut;
    followsContent_ = LayoutRebuilder::layoutSubtree(gameObject()) > 0;
    --s_layingOut;
    layoutDirty_ = false;
}

void Canvas::updateLayout() {
    placeRoot();
    layoutNow();
}

void Canvas::updateCanvases(Scene& scene) {
    auto* es = scene.findSystem<EventSystem>();
    if (!es) return;
    const std::vector<Canvas*>& order = es->cachedRootCanvasesInDrawOrder();
    // A layout may activate or move canvases, which rebuilds the order: index, and stop if it changed.
    for (std::size_t i = 0; i < order.size(); ++i) {
        Canvas* c = order[i];
        // Root placement is tried on every pass, which is how a new screen size or scale factor is
        // noticed without anyone marking the canvas.
        if (!c->placedInWorld() && c->placeRoot()) c->layoutDirty_ = true;
        if (c->layoutDirty_ || c->followsContent_) c->layoutNow();
    }
}

void Canvas::forceUpdateCanvases() {
    Engine* e = Engine::current();
    if (!e) return;
    auto* es = e->scene().findSystem<EventSystem>();
    if (!es) return;
    // A copy, because layout may rebuild the event system's cached list while this loop runs.
    std::vector<Canvas*> order = es->cachedRootCanvasesInDrawOrder();
    for (Canvas* c : order) c->updateLayout();
}

Canvas::Canvas() {
    // A new canvas can change which canvas is the root for rects below it, so kept answers must
    // expire; inside a copy scope this constructor leaves the epoch alone.
    if (!CopyScope::active()) Transform::hierarchyChanged();
}

Canvas::~Canvas() { Transform::hierarchyChanged(); }

// An enabled canvas is enabled next, which tells the event system.
void Canvas::awake() {
    ensureRect();
    if (enabled()) return;
    if (Scene* s = gameObject().scene()) s->system<EventSystem>().canvasesChanged();
}

inline void Canvas::canvasesChanged() {
    if (Scene* s = gameObject().scene())
        if (auto* es = s->findSystem<EventSystem>()) es->canvasesChanged();
}

// Placing waits for the layout pass (or a query), so code may set the render mode after adding the canvas.
void Canvas::onEnable() {
    layoutDirty_ = true;
    if (Scene* s = gameObject().scene()) s->system<EventSystem>().addCanvas(*this);
}

void Canvas::onDisable() {
    // Looks the event system up without creating one, unlike onEnable, since there is nothing to
    // leave if none exists.
    if (Scene* s = gameObject().scene())
        if (auto* es = s->findSystem<EventSystem>()) es->removeCanvas(*this);
    if (bound_) bindRect(false);
}

void Canvas::onDestroy() {
    if (bound_) bindRect(false);
    canvasesChanged();
}

// Moving changes the hierarchy order, and whether this canvas (or one below it) is a root.
void Canvas::onParentChanged() { canvasesChanged(); }

void registerCanvasTypes() {
    registerType<Canvas>("Canvas")
        .enumField("renderMode", &Canvas::renderMode, {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"})
        .field("worldCamera", &Canvas::worldCamera)
        .field("planeDistance", &Canvas::planeDistance)
        .field("sortingOrder", &Canvas::sortingOrder);

    // The render system asks for the draw list through this callback. The engine is looked up at
    // each call, and with none current the list is left as it came.
    RenderSystem::setUiDrawListProvider([](UiDrawList& list) {
        if (Engine* e = Engine::current()) buildUiDrawList(e->scene(), list);
    });
}

}  // namespace engine
