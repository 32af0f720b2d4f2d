/*
 * Turns a scene's cameras, light and registered renderers into a RenderFrame and hands it to the
 * backend. For each camera with a visible area, buildFrame() walks the renderers, whose collect()
 * calls add to the pass through a DrawCollector, then sorts the commands; the UI provider runs
 * once at the end. The backend and the provider are process-wide, while the renderer list belongs
 * to one RenderSystem. add() and remove() maintain each renderer's index into that list, and
 * compact() closes the gaps that removals leave.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"
#include "platform/render/Light.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/Renderer.h"
#include "platform/render/WorldMatrices.h"

namespace engine {

namespace {

std::function<void(UiDrawList&)>& uiProvider() {
    static std::function<void(UiDrawList&)> p;
    return p;
}

// Starts as a NullBackend so that Graphics::backend() has something to dereference before any
// setBackend() call.
std::unique_ptr<RenderBackend>& backendSlot() {
    static std::unique_ptr<RenderBackend> b = std::make_unique<NullBackend>();
    return b;
}

// Opaque queues draw first, near to far; transparent ones after, far to near.
constexpr int kTransparentFrom = 2501;

CameraView viewOf(const Camera& c) {
    CameraView v;
    const Transform& t = c.transform();
    v.position = t.position();
    v.forward = t.forward();
    v.right = t.right();
    v.up = t.up();
    v.orthographic = c.orthographic;
    v.view = c.viewMatrix();
    v.projection = c.projectionMatrix();
    v.pixelRect = c.pixelRect();
    v.cullingMask = c.cullingMask;
    return v;
}

}  // namespace

RenderBackend& Graphics::backend() { return *backendSlot(); }

namespace {
std::uint64_t s_backendGeneration = 0;
}

std::uint64_t Graphics::generation() { return s_backendGeneration; }

// The old backend is destroyed before the new one goes in, and in between the slot is empty, so a
// backend's destructor must not call Graphics::backend(). A null `b` installs a NullBackend. The
// generation goes up on every call, even then.
void Graphics::setBackend(std::unique_ptr<RenderBackend> b) {
    ++s_backendGeneration;
    backendSlot().reset();
    backendSlot() = b ? std::move(b) : std::make_unique<NullBackend>();
}

Matrix4x4 DrawCollector::worldMatrix(const Transform& t) { return worlds_ ? worlds_->of(t) : t.localToWorldMatrix(); }

void DrawCollector::addMesh(std::shared_ptr<Mesh> mesh, int subMesh, std::shared_ptr<Material> material,
                            const Matrix4x4& model, int sortingOrder) {
    if (!mesh || subMesh < 0 || subMesh >= mesh->subMeshCount() || mesh->triangles(subMesh).empty()) return;
    if (!material) material = Material::defaultMaterial();
    DrawCommand c;
    c.queue = material->renderQueue();
    c.subMesh = subMesh;
    c.model = model;
    c.sortingOrder = sortingOrder;
    Vector3 centre = Vector3(model * Vector4(mesh->bounds().center, 1));
    // Depth along the view direction, not straight-line distance: from the origin looking along
    // +z, a centre at (3, 0, 4) gives 4, not 5. It is negative behind the camera.
    c.distance = glm::dot(centre - pass_.view.position, pass_.view.forward);
    c.mesh = std::move(mesh);
    c.material = std::move(material);
    pass_.commands.push_back(std::move(c));
}

// Appends to buffers the whole pass shares, so indices are shifted by the vertices already there:
// with 10 present, the triangle 0, 1, 2 is stored as 10, 11, 12. The command's model matrix stays
// the identity.
void DrawCollector::addGeometry(const std::vector<RenderVertex>& verts, const std::vector<std::uint32_t>& tris,
                                std::shared_ptr<Material> material, int sortingOrder) {
    if (verts.empty() || tris.size() < 3) return;
    if (!material) material = Material::defaultMaterial();
    DrawCommand c;
    c.queue = material->renderQueue();
    c.sortingOrder = sortingOrder;
    c.firstIndex = static_cast<std::uint32_t>(pass_.indices.size());
    // Drops an incomplete last triangle: 7 indices give 7 / 3 * 3 = 6.
    c.indexCount = static_cast<std::uint32_t>(tris.size() / 3 * 3);
    const auto base = static_cast<std::uint32_t>(pass_.vertices.size());
    Vector3 centre(0);
    for (auto& v : verts) centre += v.position;
    centre /= static_cast<float>(verts.size());
    c.distance = glm::dot(centre - pass_.view.position, pass_.view.forward);
    pass_.vertices.insert(pass_.vertices.end(), verts.begin(), verts.end());
    for (std::size_t i = 0; i < c.indexCount; ++i) {
        // An index past the end falls back to the first vertex of this batch, so it can't reach
        // another batch's vertices.
        std::uint32_t idx = tris[i] < verts.size() ? tris[i] : 0;
        pass_.indices.push_back(base + idx);
    }
    c.material = std::move(material);
    pass_.commands.push_back(std::move(c));
}

// The stored index counts only if that slot really holds this renderer, so adding twice has no
// effect and a stale index is ignored.
void RenderSystem::add(Renderer& r) {
    const int i = r.renderIndex_;
    if (i >= 0 && i < static_cast<int>(renderers_.size()) && renderers_[static_cast<std::size_t>(i)] == &r) return;
    r.renderIndex_ = static_cast<int>(renderers_.size());
    renderers_.push_back(&r);
}

void RenderSystem::remove(Renderer& r) {
    const int i = r.renderIndex_;
    if (i >= 0 && i < static_cast<int>(renderers_.size()) && renderers_[static_cast<std::size_t>(i)] == &r) {
        // Nulled rather than erased: the other renderers' indices stay right and nothing has to be
        // shifted.
        renderers_[static_cast<std::size_t>(i)] = nullptr;
        holes_ = true;
    }
    r.renderIndex_ = -1;
}

void RenderSystem::compact() {
    if (!holes_) return;
    std::size_t w = 0;
    for (Renderer* r : renderers_) {
        if (!r) continue;
        r->renderIndex_ = static_cast<int>(w);
        // Writing in place works because w never passes the element being read, and the order of
        // enabling is kept.
        renderers_[w++] = r;
    }
    renderers_.resize(w);
    holes_ = false;
}

const std::vector<Renderer*>& RenderSystem::renderers() {
    compact();
    return renderers_;
}

std::function<void(UiDrawList&)> RenderSystem::setUiDrawListProvider(std::function<void(UiDrawList&)> provider) {
    auto old = std::move(uiProvider());
    uiProvider() = std::move(provider);
    return old;
}

void Renderer::setUiDrawListProvider(std::function<void(UiDrawList&)> provider) {
    RenderSystem::setUiDrawListProvider(std::move(provider));
}

RenderFrame RenderSystem::buildFrame() {
    RenderFrame f;
    f.width = Screen::width();
    f.height = Screen::height();
    const RenderSettings& rs = RenderSettings::current();
    f.ambient = rs.ambientLight;
    f.fog = rs.fog;
    f.fogMode = rs.fogMode;
    f.fogColor = rs.fogColor;
    f.fogDensity = rs.fogDensity;
    f.fogStart = rs.fogStartDistance;
    f.fogEnd = rs.fogEndDistance;
    if (Light* l = Light::mainDirectional(&scene())) {
        f.hasLight = true;
        f.lightDirection = math::normalized(l->direction());
        f.lightColor = l->color * std::max(l->intensity, 0.0f);
    }

    std::vector<Camera*> cams;
    for (Camera* c : Camera::allCameras())
        if (c->isActiveAndEnabled() && c->gameObject().scene() == &scene()) cams.push_back(c);
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

    // Renderers may leave the list while collecting (a destroyed child); work on a copy.
    compact();
    std::vector<Renderer*>& list = collecting_;
    list.assign(renderers_.begin(), renderers_.end());
    for (Camera* cam : cams) {
        CameraPass& pass = f.passes.emplace_back();
        pass.view = viewOf(*cam);
        pass.clearFlags = cam->clearFlags;
        pass.background = cam->backgroundColor;
        // A camera with no area still gets its pass, with clear flags and background but no
        // commands.
        if (pass.view.pixelRect.width <= 0 || pass.view.pixelRect.height <= 0) continue;
        worlds_.clear();
        DrawCollector out(pass, &worlds_);
        for (Renderer* r : list) {
            if (!r->isVisible()) continue;
            int layer = r->gameObject().layer();
            // The range check comes first because shifting a 32-bit 1 by a negative count, or by
            // 32 or more, is undefined.
            if (layer < 0 || layer > 31 || !(cam->cullingMask & (1u << layer))) continue;
            r->collect(out, pass.view);
        }
        // Only the commands move; firstIndex still points into the pass's index buffer, which
        // keeps its order. With equal queue and sortingOrder, transparent commands at distances 2
        // and 9 draw the 9 first. Full ties keep collection order.
        std::stable_sort(pass.commands.begin(), pass.commands.end(), [](const DrawCommand& a, const DrawCommand& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
            if (a.queue >= kTransparentFrom) return a.distance > b.distance;
            return a.distance < b.distance;
        });
    }
    if (uiProvider()) uiProvider()(f.ui);
    return f;
}

void RenderSystem::render() {
    RenderFrame f = buildFrame();
    Graphics::backend().draw(f);
    // renderToTexture() counts as well, since it goes through render().
    ++frames_;
}

std::shared_ptr<Texture> RenderSystem::renderToTexture() {
    render();
    return Graphics::backend().capture();
}

}  // namespace engine
