#pragma once
// Lines and trails: camera-facing strips through a list of points, with widths and colours blended
// from start to end.
#include <deque>
#include <vector>

#include "platform/render/Renderer.h"

namespace engine {

struct RenderVertex;

// A strip through `points` (world space) facing the camera; widths and colours per point.
void buildStrip(const std::vector<Vector3>& points, const std::vector<float>& widths, const std::vector<Color>& colors,
                bool loop, const CameraView& view, std::vector<RenderVertex>& verts, std::vector<std::uint32_t>& tris);

// The material lines and trails draw with when they have none: unlit, vertex-coloured, alpha-blended.
std::shared_ptr<Material> defaultLineMaterial();

class LineRenderer : public Renderer {
public:
    std::vector<Vector3> positions;
    bool useWorldSpace = true;
    bool loop = false;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    float widthMultiplier = 1.0f;
    Color startColor = Color::white();
    Color endColor = Color::white();

    int positionCount() const { return static_cast<int>(positions.size()); }
    // Grows with points at the origin or drops the last ones; negative counts are 0.
    void setPositionCount(int n);
    // Out-of-range indices are ignored (set) or read as the origin (get).
    void setPosition(int index, const Vector3& p);
    Vector3 getPosition(int index) const;
    void setPositions(std::vector<Vector3> p) { positions = std::move(p); }
    // Points in world space.
    std::vector<Vector3> worldPositions() const;

    math::Bounds bounds() const override;
    void collect(DrawCollector& out, const CameraView& view) override;
};

class TrailRenderer : public Renderer {
public:
    float time = 5.0f;  // seconds a point lives
    float minVertexDistance = 0.1f;
    float startWidth = 1.0f;  // at the head
    float endWidth = 0.0f;    // at the tail
    float widthMultiplier = 1.0f;
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};
    bool emitting = true;

    // Drops every point.
    void clear() { points_.clear(); }
    int positionCount() const { return static_cast<int>(points_.size()); }
    Vector3 getPosition(int index) const;

    void start() override;
    void lateUpdate() override;
    math::Bounds bounds() const override;
    void collect(DrawCollector& out, const CameraView& view) override;

private:
    struct Point {
        Vector3 position;
        float born;
    };
    void expire(float now);
    std::deque<Point> points_;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerLineRendererTypes();

}  // namespace engine
