/*
 * Switches a highlight on and off for one object or its whole hierarchy, following the component's
 * enable state. show() either swaps in tinted material clones or adds outline shells as children,
 * recording what it did in tinted_ and shells_, and hide() undoes exactly what was recorded. The
 * on_ flag makes repeated calls to either harmless, so changed settings need refresh() to take
 * effect.
 */
#include "platform/packages/Highlighter.h"

#include <cmath>
#include <map>
#include <tuple>

#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace engine {

namespace {

// The mesh pushed out along its normals with its faces turned inside out, so that only the rim around
// the object shows.
std::shared_ptr<Mesh> shellOf(const Mesh& src, float width) {
    auto m = src.clone();
    m->name = src.name + " outline";
    if (m->normals.size() != m->vertices.size()) m->recalculateNormals();
    // Corners shared by several faces move along their averaged normal, so the shell has no cracks.
    std::map<std::tuple<long, long, long>, Vector3> sum;
    // Rounds to a grid of 0.0001 units so nearly equal positions share a key: 0.12344 and 0.12341
    // both give 1234.
    auto key = [](const Vector3& v) {
        return std::make_tuple(std::lround(v.x * 1e4), std::lround(v.y * 1e4), std::lround(v.z * 1e4));
    };
    for (std::size_t i = 0; i < m->vertices.size(); ++i) sum[key(m->vertices[i])] += m->normals[i];
    // Each vertex is looked up before it moves, so its key still matches the first pass. At a cube
    // corner three face normals sum to (1, 1, 1), and a width of 0.03 moves it about 0.017 along
    // each axis.
    for (std::size_t i = 0; i < m->vertices.size(); ++i) {
        Vector3 n = math::normalized(sum[key(m->vertices[i])]);
        m->vertices[i] += n * width;
    }
    // Triangle (0, 1, 2) becomes (0, 2, 1), which reverses its winding and so the side that counts
    // as its front.
    for (auto& sub : m->subMeshes)
        for (std::size_t t = 0; t + 2 < sub.size(); t += 3) std::swap(sub[t + 1], sub[t + 2]);
    m->recalculateBounds();
    m->markChanged();
    return m;
}

}  // namespace

void Highlighter::refresh() {
    // Must come first: show() returns at once while the highlight is on.
    hide();
    if (isActiveAndEnabled()) show();
}

void Highlighter::show() {
    if (on_) return;
    on_ = true;
    std::vector<MeshRenderer*> renderers;
    // Gathered before any shell exists, so shells are never outlined themselves.
    if (includeChildren) renderers = gameObject().getComponentsInChildren<MeshRenderer>();
    else if (auto* r = getComponent<MeshRenderer>()) renderers.push_back(r);
    if (mode == Mode::Tint) {
        for (MeshRenderer* r : renderers) {
            Tinted t{Ref<Renderer>(r), r->sharedMaterials};
            std::vector<std::shared_ptr<Material>> mats;
            for (auto& m : r->sharedMaterials) {
                // Cloned so other objects sharing the material keep their colour; an empty slot
                // gets a tinted default.
                auto copy = m ? m->clone() : Material::defaultMaterial()->clone();
                copy->setColor(math::lerp(copy->color(), color, math::clamp01(tintAmount)));
                mats.push_back(copy);
            }
            // Copied before the list is moved away, because hide() compares against it.
            t.tinted = mats;
            r->setSharedMaterials(std::move(mats));
            tinted_.push_back(std::move(t));
        }
        return;
    }
    auto mat = std::make_shared<Material>("unlit");
    mat->name = "highlight";
    mat->setColor(color);
    for (MeshRenderer* r : renderers) {
        // The shell is a snapshot of this mesh and does not follow later changes to it.
        auto mesh = r->drawnMesh();
        if (!mesh || !r->isVisible()) continue;
        GameObject* shell = gameObject().scene()->createObject("highlight outline", &r->transform());
        shell->setLayer(r->gameObject().layer());
        shell->addComponent<MeshFilter>()->setMesh(shellOf(*mesh, outlineWidth));
        shell->addComponent<MeshRenderer>()->setSharedMaterials(
            std::vector<std::shared_ptr<Material>>(mesh->subMeshCount(), mat));
        shells_.push_back(Ref<GameObject>(shell));
    }
}

void Highlighter::hide() {
    if (!on_) return;
    on_ = false;
    // Materials are restored only if the renderer still exists and holds the very clones installed
    // by show().
    for (Tinted& t : tinted_)
        if (t.renderer && t.renderer->sharedMaterials == t.tinted) t.renderer->setSharedMaterials(t.original);
    tinted_.clear();
    // Removed immediately, so that refresh() does not pick up old shells when it gathers renderers
    // again.
    for (auto& s : shells_)
        if (s && s->scene()) s->scene()->destroyImmediate(s.get());
    shells_.clear();
}

void Highlighter::onEnable() { show(); }

void Highlighter::onDisable() { hide(); }

// Does nothing if onDisable() has already taken the highlight off.
void Highlighter::onDestroy() { hide(); }

void registerHighlighterTypes() {
    // The mode names follow the order of the enum's values.
    registerType<Highlighter>("Highlighter")
        .enumField("mode", &Highlighter::mode, {"Outline", "Tint"})
        .field("color", &Highlighter::color)
        .field("outlineWidth", &Highlighter::outlineWidth)
        .field("tintAmount", &Highlighter::tintAmount)
        .field("includeChildren", &Highlighter::includeChildren)
        .method("refresh", &Highlighter::refresh);
}

}  // namespace engine
