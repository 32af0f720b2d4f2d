#include "platform/ui/Canvas.h"

#include <cmath>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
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

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().getComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>()) root = c;
    return root;
}

RenderMode Canvas::effectiveRenderMode() const {
    if (renderMode == RenderMode::ScreenSpaceCamera && !worldCamera) return RenderMode::ScreenSpaceOverlay;
    return renderMode;
}

float Canvas::scaleFactor() const {
    if (!isRootCanvas()) return const_cast<Canvas*>(this)->rootCanvas()->scaleFactor();
    if (effectiveRenderMode() == RenderMode::WorldSpace) return 1;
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

void Canvas::bindRect(bool on) {
    auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    if (on) {
        rt->driver_ = Ref<Canvas>(this);
    } else if (rt->driver_.get() == this) {
        rt->driver_.reset();
    }
}

void Canvas::placeRoot() {
    RectTransform* rt = ensureRect();
    bool driven = isActiveAndEnabled() && effectiveRenderMode() != RenderMode::WorldSpace && isRootCanvas();
    bindRect(driven);
    if (!driven) return;
    float sf = scaleFactor();
    Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    Vector2 size = screen / sf;
    rt->drivenSize_ = size;
    rt->sizeDelta_ = size;
    rt->anchorMin_ = rt->anchorMax_ = Vector2(0);
    rt->pivot_ = Vector2(0.5f);
    rt->anchoredPosition_ = Vector2(0);
    Transform& t = transform();
    if (effectiveRenderMode() == RenderMode::ScreenSpaceOverlay) {
        t.setPosition({screen.x * 0.5f, screen.y * 0.5f, 0});
        t.setRotation(math::identity);
        t.setLocalScale(Vector3(sf, sf, sf));
        return;
    }
    Camera* cam = worldCamera.get();
    Transform& ct = cam->transform();
    float d = planeDistance;
    float worldHeight = cam->orthographic ? 2 * cam->orthographicSize
                                          : 2 * d * std::tan(cam->fieldOfView * 0.5f * math::Deg2Rad);
    float s = worldHeight / size.y;
    t.setPosition(ct.position() + ct.forward() * d);
    t.setRotation(ct.rotation());
    t.setLocalScale(Vector3(s, s, s));
}

void Canvas::updateLayout() {
    placeRoot();
    LayoutRebuilder::layoutSubtree(gameObject());
}

void Canvas::updateCanvases(Scene& scene) {
    auto* es = scene.findSystem<EventSystem>();
    if (!es) return;
    std::vector<Canvas*> order = es->cachedRootCanvasesInDrawOrder();
    for (Canvas* c : order) c->updateLayout();
}

void Canvas::forceUpdateCanvases() {
    if (Engine* e = Engine::current()) updateCanvases(e->scene());
}

void Canvas::awake() {
    ensureRect();
    if (Scene* s = gameObject().scene()) s->system<EventSystem>().canvasesChanged();
}

void Canvas::canvasesChanged() {
    if (Scene* s = gameObject().scene())
        if (auto* es = s->findSystem<EventSystem>()) es->canvasesChanged();
}

// Placing waits for the layout pass (or a query), so code may set the render mode after adding the canvas.
void Canvas::onEnable() {
    if (Scene* s = gameObject().scene()) s->system<EventSystem>().addCanvas(*this);
}

void Canvas::onDisable() {
    if (Scene* s = gameObject().scene())
        if (auto* es = s->findSystem<EventSystem>()) es->removeCanvas(*this);
    bindRect(false);
}

void Canvas::onDestroy() {
    bindRect(false);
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

    RenderSystem::setUiDrawListProvider([](UiDrawList& list) {
        if (Engine* e = Engine::current()) buildUiDrawList(e->scene(), list);
    });
}

}  // namespace engine
