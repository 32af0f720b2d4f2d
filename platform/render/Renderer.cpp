/*
 * Gathers meshes and materials into draws for each camera, and registers renderers with the
 * scene's RenderSystem while they are enabled. collect() finds a mesh, brings the kept world
 * matrix up to date and hands one draw per sub-mesh to the DrawCollector. Materials and meshes
 * stay shared until material(), materials() or MeshFilter::mesh() swaps in a clone. Weak pointers
 * remember the clones, so later calls return them instead of cloning again.
 */
#include "platform/render/Renderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/RenderSystem.h"

namespace engine {

// The material list's storage serves the next copy of a renderer (see FieldCodec's list copy).
Renderer::~Renderer() { smallblocks::SpareLists<std::vector<std::shared_ptr<Material>>>::give(sharedMaterials); }

// The centre moves as a point (w = 1, so translation counts); the extents use just the rotation
// and scale columns. Extents (2, 1, 0) turned 90 degrees about z become (1, 2, 0): x is 0 * 2 + 1
// * 1, y is 1 * 2 + 0 * 1.
math::Bounds transformBounds(const math::Bounds& local, const Matrix4x4& m) {
    Vector3 c = Vector3(m * Vector4(local.center, 1));
    Vector3 e(0);
    // Each world extent is the sum of the absolute matrix entries times the local extents.
    for (int row = 0; row < 3; ++row)
        e[row] = std::fabs(m[0][row]) * local.extents.x + std::fabs(m[1][row]) * local.extents.y +
                 std::fabs(m[2][row]) * local.extents.z;
    math::Bounds b;
    b.center = c;
    b.extents = e;
    return b;
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::move(m));
    else sharedMaterials.front() = std::move(m);
}

// `slot` must be in range; both callers make sure of it. Two slots sharing one material end up
// with separate clones: replacing the first leaves the second pointing at the shared one, which is
// then cloned in its turn.
std::shared_ptr<Material> Renderer::ownCopy(std::size_t slot) {
    std::shared_ptr<Material>& current = sharedMaterials[slot];
    if (!current) return nullptr;
    for (auto& w : instances_)
        if (w.lock() == current) return current;
    current = current->clone();
    // Drops entries whose clones are gone, so replacing materials again and again does not keep
    // growing the list.
    instances_.erase(std::remove_if(instances_.begin(), instances_.end(), [](auto& w) { return w.expired(); }),
                     instances_.end());
    instances_.push_back(current);
    return current;
}

std::shared_ptr<Material> Renderer::material() {
    if (sharedMaterials.empty()) return nullptr;
    return ownCopy(0);
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    for (std::size_t i = 0; i < sharedMaterials.size(); ++i) ownCopy(i);
    return sharedMaterials;
}

math::Bounds Renderer::bounds() const {
    math::Bounds b;
    b.center = transform().position();
    return b;
}

void Renderer::collect(DrawCollector&, const CameraView&) {}

void Renderer::onEnable() {
    Scene* s = gameObject().scene();
    // A scene that is not running gets no registration; onDisable copes with that through
    // findSystem's null result.
    if (s && s->running()) s->system<RenderSystem>().add(*this);
}

void Renderer::onDisable() {
    Scene* s = gameObject().scene();
    if (!s) return;
    if (auto* sys = s->findSystem<RenderSystem>()) sys->remove(*this);
}

std::shared_ptr<Mesh> MeshRenderer::drawnMesh() const {
    auto* f = gameObject().getComponent<MeshFilter>();
    return f ? f->sharedMesh : nullptr;
}

math::Bounds MeshRenderer::bounds() const {
    auto mesh = drawnMesh();
    if (!mesh) return Renderer::bounds();
    return transformBounds(mesh->bounds(), transform().localToWorldMatrix());
}

const Matrix4x4& Renderer::keptWorldMatrix(DrawCollector& out) const {
    const Transform& t = transform();
    // Recomputed the first time, or when the transform reports a change since the stamp. The stamp
    // is taken after the matrix, so the kept value counts as current until a later change. The
    // returned reference points into this renderer, and the next refresh overwrites it.
    if (worldOf_ != &t || t.changedSince(worldStamp_)) {
        world_ = out.worldMatrix(t);
        worldOf_ = &t;
        worldStamp_ = Transform::changeCounter();
    }
    return world_;
}

namespace {
void collectMesh(DrawCollector& out, const std::shared_ptr<Mesh>& mesh, const Renderer& r,
                 const std::vector<std::shared_ptr<Material>>& mats) {
    if (!mesh) return;
    const Matrix4x4& model = r.keptWorldMatrix(out);
    // Extra sub-meshes without a material are not drawn; a renderer without any draws the default.
    int n = mats.empty() ? 1 : std::min<int>(mesh->subMeshCount(), static_cast<int>(mats.size()));
    // Three sub-meshes with two materials give two draws; one sub-mesh with three materials gives
    // one. A null slot still adds its draw, with a null material.
    for (int i = 0; i < n; ++i) out.addMesh(mesh, i, mats.empty() ? nullptr : mats[i], model, r.sortingOrder);
}
}  // namespace

void MeshRenderer::collect(DrawCollector& out, const CameraView&) {
    collectMesh(out, drawnMesh(), *this, sharedMaterials);
}

math::Bounds SkinnedMeshRenderer::bounds() const {
    if (!sharedMesh) return Renderer::bounds();
    return transformBounds(sharedMesh->bounds(), transform().localToWorldMatrix());
}

void SkinnedMeshRenderer::collect(DrawCollector& out, const CameraView&) {
    collectMesh(out, sharedMesh, *this, sharedMaterials);
}

void SkinnedMeshRenderer::bakeMesh(Mesh& out) const {
    // Cleared before the null test, so a renderer without a mesh does not leave old geometry in
    // `out`.
    out.clear();
    if (!sharedMesh) return;
    out.vertices = sharedMesh->vertices;
    out.normals = sharedMesh->normals;
    out.tangents = sharedMesh->tangents;
    out.uv = sharedMesh->uv;
    out.colors = sharedMesh->colors;
    out.subMeshes = sharedMesh->subMeshes;
    out.recalculateBounds();
    out.markChanged();
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!sharedMesh) return nullptr;
    // A match means the current mesh is already this filter's clone. Assigning another sharedMesh
    // breaks the match, and the next call clones that one.
    if (instance_.lock() == sharedMesh) return sharedMesh;
    sharedMesh = sharedMesh->clone();
    instance_ = sharedMesh;
    return sharedMesh;
}

namespace {

// "material": one path for the first slot (the slots are copied through "materials").
template <class T>
void singleMaterialField(TypeBuilder<T>& b) {
    FieldInfo f;
    f.name = "material";
    // Going through setSharedMaterial lets an empty list gain its first slot. The cast holds
    // because the field is registered on Renderer.
    f.read = [](Component& c, const nlohmann::json& j, LoadContext& ctx) {
        std::shared_ptr<Material> m;
        FieldCodec<std::shared_ptr<Material>>::read(j, m, ctx);
        static_cast<Renderer&>(c).setSharedMaterial(std::move(m));
    };
    f.copy = [](const Component&, Component&, CloneContext&) {};
    b.info().fields.push_back(std::move(f));
}

}  // namespace

void registerRendererTypes() {
    auto renderer = registerType<Renderer>("Renderer")
                        .field("materials", &Renderer::sharedMaterials)
                        .field("sortingOrder", &Renderer::sortingOrder)
                        .field("castShadows", &Renderer::castShadows)
                        .field("receiveShadows", &Renderer::receiveShadows);
    singleMaterialField(renderer);

    registerType<MeshRenderer>("MeshRenderer").base<Renderer>();

    registerType<SkinnedMeshRenderer>("SkinnedMeshRenderer")
        .base<Renderer>()
        .field("mesh", &SkinnedMeshRenderer::sharedMesh)
        .field("updateWhenOffscreen", &SkinnedMeshRenderer::updateWhenOffscreen);
}

}  // namespace engine
