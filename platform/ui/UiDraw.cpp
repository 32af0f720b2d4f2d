#include "platform/ui/UiDraw.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace engine {

namespace {

// Screen pixels per unit of the element's local y axis.
float pixelsPerUnit(const Matrix4x4& m, RenderMode mode, const Camera* cam) {
    Vector3 o = Vector3(m * Vector4(0, 0, 0, 1));
    Vector3 y = Vector3(m * Vector4(0, 1, 0, 1));
    if (mode == RenderMode::ScreenSpaceOverlay || !cam) return glm::length(Vector2(y - o));
    Vector3 a = cam->worldToScreenPoint(o), b = cam->worldToScreenPoint(y);
    if (a.z <= 0 || b.z <= 0) return 1;
    return glm::length(Vector2(b - a));
}

UiDrawStats& stats() {
    static UiDrawStats s;
    return s;
}

}  // namespace

const UiDrawStats& lastUiDrawStats() { return stats(); }

void buildUiDrawList(Scene& scene, UiDrawList& out) {
    UiDrawStats& st = stats();
    st = UiDrawStats{};
    auto* es = scene.findSystem<EventSystem>();
    if (!es) return;
    Canvas::updateCanvases(scene);
    UiMesh mesh;
    // What a canvas's camera adds to the key of each of its graphics.
    std::string cameraKey, key;
    const Canvas* keyCanvas = nullptr;
    // Where the current world-space canvas stands, worked out once per canvas rather than per quad.
    const Canvas* originCanvas = nullptr;
    Vector3 origin(0);
    auto canvasOrigin = [&](const Canvas* c) {
        if (c != originCanvas) {
            originCanvas = c;
            origin = c->transform().position();
        }
        return origin;
    };
    for (const auto& e : es->graphicsInDrawOrder()) {
        if (!e.drawn || !(e.alpha > 0)) continue;
        bool clipped = e.clip.width >= 0;
        if (clipped && (e.clip.width <= 0 || e.clip.height <= 0)) continue;
        RectTransform* rt = e.graphic->rectTransform();
        if (!rt) continue;
        RenderMode mode = e.canvas->effectiveRenderMode();
        const Camera* cam = e.canvas->eventCamera();
        if (mode == RenderMode::ScreenSpaceCamera && !cam) mode = RenderMode::ScreenSpaceOverlay;
        Matrix4x4 m = rt->transform().localToWorldMatrix();
        ++st.graphics;

        // The graphic's last quads stand while everything they were built from compares equal.
        Graphic::DrawCache& cache = e.graphic->drawCache;
        key.clear();
        const float ppu = pixelsPerUnit(m, mode, cam);
        bool keyed = e.graphic->appendDrawKey(key, ppu);
        if (keyed) {
            if (keyCanvas != e.canvas) {
                keyCanvas = e.canvas;
                cameraKey.clear();
                // Camera canvases place their corners through the camera; world-space ones only
                // scale text by it (in the scale the graphic keys on).
                if (mode == RenderMode::ScreenSpaceCamera) {
                    Graphic::appendKey(cameraKey, cam->viewMatrix());
                    Graphic::appendKey(cameraKey, cam->projectionMatrix());
                    Graphic::appendKey(cameraKey, cam->pixelRect());
                }
            }
            Graphic::appendKey(key, e.canvas);
            Graphic::appendKey(key, mode);
            Graphic::appendKey(key, cam);
            key += cameraKey;
            Graphic::appendKey(key, m);
            Graphic::appendKey(key, rt->rect());
            Graphic::appendKey(key, e.alpha);
            Graphic::appendKey(key, clipped ? e.clip : math::Rect{});
            if (mode == RenderMode::WorldSpace) Graphic::appendKey(key, canvasOrigin(e.canvas));
            if (cache.valid && cache.key == key) {
                out.quads.insert(out.quads.end(), cache.quads.begin(), cache.quads.end());
                continue;
            }
        }
        ++st.rebuilt;
        const std::size_t from = out.quads.size();
        mesh.quads.clear();
        e.graphic->populateMesh(mesh, ppu);
        for (auto& q : mesh.quads) {
            UiQuad u;
            bool visible = true;
            for (int i = 0; i < 4; ++i) {
                Vector3 w = Vector3(m * Vector4(q.pos[i], 0, 1));
                if (mode == RenderMode::ScreenSpaceOverlay) {
                    u.corners[i] = {w.x, w.y, 0};
                } else if (mode == RenderMode::ScreenSpaceCamera) {
                    Vector3 s = cam->worldToScreenPoint(w);
                    visible = visible && s.z > 0;
                    u.corners[i] = {s.x, s.y, 0};
                } else {
                    u.corners[i] = w;
                }
                u.uvs[i] = q.uv[i];
            }
            if (!visible) continue;
            u.color = q.color;
            u.color.a *= e.alpha;
            if (!(u.color.a > 0)) continue;
            u.texture = q.texture;
            u.worldSpace = mode == RenderMode::WorldSpace;
            if (u.worldSpace) u.canvasOrigin = canvasOrigin(e.canvas);
            u.clip = clipped ? e.clip : math::Rect{};
            out.quads.push_back(std::move(u));
        }
        cache.valid = keyed;
        if (keyed) {
            cache.key.swap(key);
            cache.quads.assign(out.quads.begin() + static_cast<std::ptrdiff_t>(from), out.quads.end());
        } else {
            cache.quads.clear();
        }
    }
}

}  // namespace engine
