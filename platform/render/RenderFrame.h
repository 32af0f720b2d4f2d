#pragma once
// One frame as the drawing code hands it to a backend: per camera, sorted draw commands over meshes
// and over geometry built this frame (lines, trails, particles); then the UI quads.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/UiDrawList.h"

namespace engine {

class Transform;
class WorldMatrices;

struct RenderVertex {
    Vector3 position{0};
    Vector3 normal{0};
    Vector2 uv{0};
    Color color = Color::white();
};

// What one camera sees, for renderers building camera-facing geometry.
struct CameraView {
    Vector3 position{0};
    Vector3 forward{0, 0, 1};
    Vector3 right{1, 0, 0};
    Vector3 up{0, 1, 0};
    bool orthographic = false;
    Matrix4x4 view{1};
    Matrix4x4 projection{1};
    math::Rect pixelRect;
    std::uint32_t cullingMask = 0xFFFFFFFFu;
};

struct DrawCommand {
    std::shared_ptr<Mesh> mesh;  // null: a range of the pass's built geometry
    int subMesh = 0;
    std::uint32_t firstIndex = 0, indexCount = 0;
    std::shared_ptr<Material> material;
    Matrix4x4 model{1};
    int queue = RenderQueue::Geometry;
    int sortingOrder = 0;
    float distance = 0;  // from the camera, for sorting
};

struct CameraPass {
    CameraView view;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color background;
    std::vector<DrawCommand> commands;
    std::vector<RenderVertex> vertices;
    std::vector<std::uint32_t> indices;
};

struct RenderFrame {
    int width = 1, height = 1;
    bool hasLight = false;
    Vector3 lightDirection{0, -1, 0};
    Color lightColor = Color::white();
    Color ambient;
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor;
    float fogDensity = 0, fogStart = 0, fogEnd = 1;
    std::vector<CameraPass> passes;
    UiDrawList ui;
};

// Where renderers put what they draw for one camera.
class DrawCollector {
public:
    // `worlds`: kept world matrices for this walk over the renderers, or none.
    explicit DrawCollector(CameraPass& pass, WorldMatrices* worlds = nullptr) : pass_(pass), worlds_(worlds) {}
    const CameraView& view() const { return pass_.view; }
    // t.localToWorldMatrix(), from the walk's kept matrices when it has them.
    Matrix4x4 worldMatrix(const Transform& t);
    void addMesh(std::shared_ptr<Mesh> mesh, int subMesh, std::shared_ptr<Material> material, const Matrix4x4& model,
                 int sortingOrder = 0);
    // Built geometry in world space: `verts` and triangles indexing them from 0.
    void addGeometry(const std::vector<RenderVertex>& verts, const std::vector<std::uint32_t>& tris,
                     std::shared_ptr<Material> material, int sortingOrder = 0);

private:
    CameraPass& pass_;
    WorldMatrices* worlds_;
};

}  // namespace engine
