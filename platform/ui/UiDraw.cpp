#include "platform/ui/UiDraw.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/UiDrawList.h"
#include "platform/render/WorldMatrices.h"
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

// Stamps of the quads each build took, in order: a list is what its stamps were built to, so two builds
// with the same stamps give the same list.
struct ListVersions {
    std::uint64_t nextStamp = 0;
    std::uint64_t lastVersion = 0;
    std::vector<std::uint64_t> lastStamps, stamps;
};

ListVersions& versions() {
    static ListVersions v;
    return v;
}

// Appends the quads of every drawn graphic, each graphic's stamp to lv.stamps.
void appendUi(Scene& scene, UiDrawList& out, UiDrawStats& st, ListVersions& lv) {
    auto* es = scene.findSystem<EventSystem>();
    if (!es) return;
    Canvas::updateCanvases(scene);
    static WorldMatrices worlds;
    worlds.clear();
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
            origin = worlds.position(c->transform());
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
        // The graphic's last quads stand while everything they were built from compares equal.
        Graphic::DrawCache& cache = e.graphic->drawCache;
        const Transform& gt = rt->transform();
        if (cache.worldOf != &gt || gt.changedSince(cache.worldStamp)) {
            cache.world = worlds.of(gt);
            cache.worldOf = &gt;
            cache.worldStamp = Transform::changeCounter();
        }
        const Matrix4x4 m = cache.world;
        ++st.graphics;

        key.clear();
        const float ppu = e.graphic->readsPixelScale() ? pixelsPerUnit(m, mode, cam) : 1.0f;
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
                out.parts.push_back({cache.stamp, static_cast<std::uint32_t>(out.quads.size()),
                                     static_cast<std::uint32_t>(cache.quads.size())});
                out.quads.insert(out.quads.end(), cache.quads.begin(), cache.quads.end());
                lv.stamps.push_back(cache.stamp);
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
        cache.stamp = ++lv.nextStamp;
        lv.stamps.push_back(cache.stamp);
        out.parts.push_back({cache.stamp, static_cast<std::uint32_t>(from),
                             static_cast<std::uint32_t>(out.quads.size() - from)});
        if (keyed) {
            cache.key.swap(key);
            cache.quads.assign(out.quads.begin() + static_cast<std::ptrdiff_t>(from), out.quads.end());
        } else {
            cache.quads.clear();
        }
    }
}

}  // namespace

const UiDrawStats& lastUiDrawStats() { return stats(); }

void buildUiDrawList(Scene& scene, UiDrawList& out) {
    UiDrawStats& st = stats();
    st = UiDrawStats{};
    ListVersions& lv = versions();
    const bool fromEmpty = out.quads.empty();
    lv.stamps.clear();
    out.parts.clear();
    appendUi(scene, out, st, lv);
    // The last version while the same quads were taken in the same order, else a new one; a list that
    // held quads before is not the builder's own.
    out.version = 0;
    if (!fromEmpty) {
        out.parts.clear();
        return;
    }
    if (lv.stamps != lv.lastStamps || lv.lastVersion == 0) {
        lv.lastVersion = ++lv.nextStamp;
        lv.lastStamps.swap(lv.stamps);
    }
    out.version = lv.lastVersion;
}

}  // namespace engine
