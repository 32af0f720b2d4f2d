#pragma once
// Renderers: the base every drawn component shares (enabled flag, material slots, world bounds), and the
// mesh renderers. material() gives this renderer its own copy of the first material the first time it is
// asked for (the copy then sits in the slot, so sharedMaterial() returns it too); sharedMaterial() never copies.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace engine {

struct UiDrawList;
struct CameraView;
class Transform;
class DrawCollector;

class Renderer : public Component {
public:
    ~Renderer() override;
    // One material per sub-mesh; "materials" in scene files (a single "material" sets the first slot).
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    // Draw order inside a render queue for renderers at the same distance band (higher draws later).
    int sortingOrder = 0;
    bool castShadows = true;
    bool receiveShadows = true;

    std::shared_ptr<Material> sharedMaterial() const;
    void setSharedMaterial(std::shared_ptr<Material> m);
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> m) { sharedMaterials = std::move(m); }
    // This renderer's own copy of the first material (made on first access); nullptr when it has none.
    std::shared_ptr<Material> material();
    // Same as setSharedMaterial: the slot takes `m` as it is.
    void setMaterial(std::shared_ptr<Material> m) { setSharedMaterial(std::move(m)); }
    // Own copies of every slot (made on first access).
    std::vector<std::shared_ptr<Material>> materials();
    void setMaterials(std::vector<std::shared_ptr<Material>> m) { sharedMaterials = std::move(m); }

    // World-space box around what it draws.
    virtual math::Bounds bounds() const;
    // The active-and-enabled test the drawing uses.
    bool isVisible() const { return isActiveAndEnabled(); }

    // Adds what it draws for one camera (the drawing code calls it).
    virtual void collect(DrawCollector& out, const CameraView& view);
    // The transform's world matrix, kept while it and its ancestors stay where they were.
    const Matrix4x4& keptWorldMatrix(DrawCollector& out) const;

    void onEnable() override;
    void onDisable() override;

    // When the UI hands the renderer its quads: RenderSystem::setUiDrawListProvider.
    static void setUiDrawListProvider(std::function<void(UiDrawList&)> provider);

private:
    friend class RenderSystem;
    std::shared_ptr<Material> ownCopy(std::size_t slot);
    std::vector<std::weak_ptr<Material>> instances_;
    int renderIndex_ = -1;  // place in the render system's list
    mutable Matrix4x4 world_{1};
    mutable const Transform* worldOf_ = nullptr;  // the transform world_ is of (none: not worked out)
    mutable unsigned long worldStamp_ = 0;        // Transform::changeCounter() when it was
};

// Draws the mesh of the MeshFilter on its object.
class MeshRenderer : public Renderer {
public:
    math::Bounds bounds() const override;
    void collect(DrawCollector& out, const CameraView& view) override;
    // The mesh it draws (from the MeshFilter), or nullptr.
    std::shared_ptr<Mesh> drawnMesh() const;
};

// A renderer with its own mesh; drawn like a mesh renderer (no skinning).
class SkinnedMeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> sharedMesh;
    bool updateWhenOffscreen = false;

    math::Bounds bounds() const override;
    void collect(DrawCollector& out, const CameraView& view) override;
    // Copies the current mesh into `out`.
    void bakeMesh(Mesh& out) const;
};

// World box around a local box under a transform matrix.
math::Bounds transformBounds(const math::Bounds& local, const Matrix4x4& m);

// Registers the component types of this header; listed in registerPlatformTypes.
void registerRendererTypes();

}  // namespace engine
