#pragma once
// The curve of one tree branch: four control points (children "0".."3"), branch points on the straight
// line p0 -> p3, the square-section tube mesh over the grown span, the branch's highest and rightmost
// points, random control points with the tip snapped to an attraction point, and the swipe-triangle test.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {
class Mesh;
class MeshFilter;
class MeshCollider;
}  // namespace engine

namespace procedural {

class TTtree;

// The pose of `t` in the space of its ancestor `ancestor`, from the local poses between them; false (and
// `out` untouched) when `ancestor` is not above `t`.
bool poseIn(const engine::Transform& t, const engine::Transform& ancestor, engine::Matrix4x4& out);
// Translation * rotation * scale of `t`'s local pose, written out (the values of the three products).
engine::Matrix4x4 localPose(const engine::Transform& t);

class Bezier3D : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Transform>> points;
    bool startWithUpFace = false;
    int resolution = 12;  // tube segments; the mesh arrays are sized from it
    float length = 1;
    engine::Vector3 highestY{0};
    engine::Vector3 highestX{0};
    float percentStart = 0;
    float percentEnd = 1;
    float thickness1 = 0.25f;
    float thickness2 = 0;
    float percent = 0;
    float _percent = 0;
    bool _shouldUpdate = true;
    std::vector<engine::Vector3> _cachePoints;
    bool _initialized = false;
    engine::Ref<engine::MeshFilter> _meshFilter;
    engine::Ref<engine::MeshCollider> _meshCollider;
    float _prevThickness1 = 0, _prevThickness2 = 0;
    engine::Ref<engine::Transform> _relativePoint;
    std::vector<engine::Vector3> vertList;
    std::vector<std::uint32_t> triList;
    std::vector<engine::Vector2> uvList;

    void start() override { init(); }

    void init();
    void updateCachePoints();
    void copyFrom(Bezier3D& from);
    // Places the four control points at random; true when the tip was snapped to an attraction point.
    bool createRandomPoints(TTtree& tree);
    engine::Transform* getRelativePoint() const { return _relativePoint.get(); }
    void setRelativePoint(engine::Transform* p) {
        _relativePoint = p;
        _pinStamp = 0;
    }

    static engine::Vector3 PointOnPath(float t, const engine::Vector3& p0, const engine::Vector3& p1,
                                       const engine::Vector3& p2, const engine::Vector3& p3);
    // The branch point at t in the branch's local space.
    engine::Vector3 calculateLocalPosition(float t) const;
    engine::Vector3 getLastDirection() const;
    float getThickness(float at) const { return thickness1 + (thickness2 - thickness1) * at; }
    // A space above this object and its attraction point (the tree's), with this object's pose in it: the
    // tip is placed from there instead of from the world.
    struct TipSpace {
        const engine::Transform* root = nullptr;
        engine::Matrix4x4 ownerToRoot{1.0f};
    };
    bool UpdateManually(const TipSpace* space = nullptr);
    void CreateMesh();

    bool isIntersectWithTriangle(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c,
                                 float& outPercent) const;
    static bool isLineIntersectWithTriangle(const engine::Vector3& lineStart, const engine::Vector3& lineEnd,
                                            const engine::Vector3& a, const engine::Vector3& b,
                                            const engine::Vector3& c);
    static bool getIntersectionPoint(const engine::math::Plane& plane, const engine::Vector3& start,
                                     const engine::Vector3& end, engine::Vector3& intersection);
    static bool Isinside(const engine::Vector3& p, const engine::Vector3& a, const engine::Vector3& b,
                         const engine::Vector3& c);
    static engine::Vector3 RandomGrowthVector(float distance);
    bool isChildrenPositionChanged() const;
    void createCollider() {}

    // Vertex, index and UV counts of a tube of `segments` segments (at least one).
    static int vertexCountFor(int segments) { return 4 * (segments + 1); }
    static int indexCountFor(int segments) { return 24 * segments + 12; }

private:
    // What the mesh was last built from.
    struct MeshKey {
        engine::Vector3 p0{0}, p3{0};
        float percent = 0, percentStart = 0, percentEnd = 0, thickness1 = 0, thickness2 = 0;
        int resolution = 0;
        bool startWithUpFace = false;
        bool operator==(const MeshKey&) const = default;
    };
    MeshKey _builtKey;
    std::weak_ptr<engine::Mesh> _builtMesh;  // the mesh it was built into
    unsigned long _pinStamp = 0;             // when the tip was last put on its attraction point
    // The attraction point's pose in the tip space's root, kept while neither it nor its chain moves.
    struct PointPose {
        const engine::Transform* point = nullptr;
        const engine::Transform* root = nullptr;
        unsigned long stamp = 0;
        engine::Matrix4x4 m{1.0f};
    };
    PointPose _pointPose;

    engine::Transform* controlPoint(int k) const;
    engine::Vector3 localPoint(int k) const;
    // The attraction point `p`'s pose in `root` into _pointPose; false when `root` is not above it.
    bool pointPose(const engine::Transform& p, const engine::Transform& root);
};

// Registers the component types of this header; listed in procedural::registerTreeTypes.
void registerBezier3DTypes();

}  // namespace procedural
