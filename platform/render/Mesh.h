#pragma once
// Triangle meshes: primitives and meshes built in code (vertices, normals, tangents, uvs, sub-meshes).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace engine {

enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

class Mesh : public Object {
public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<Vector2> uv;
    std::vector<Color> colors;
    // Triangle index lists, one per sub-mesh (material slot).
    std::vector<std::vector<std::uint32_t>> subMeshes{{}};

    // A shared primitive mesh (unit size: cube 1, sphere diameter 1, capsule 2 high, plane 10 x 10, quad 1 x 1).
    static std::shared_ptr<Mesh> primitive(PrimitiveType type);
    // Loads "meshes/x" (a JSON mesh file); nullptr and a log line when missing.
    static std::shared_ptr<Mesh> load(const std::string& path);

    // All sub-meshes' triangles, or one sub-mesh's (empty when out of range).
    std::vector<std::uint32_t> triangles() const;
    const std::vector<std::uint32_t>& triangles(int subMesh) const;
    void setTriangles(std::vector<std::uint32_t> tris, int subMesh = 0);
    int subMeshCount() const { return static_cast<int>(subMeshes.size()); }
    void setSubMeshCount(int n);
    void clear();
    void recalculateNormals();
    void recalculateBounds();
    void recalculateTangents();
    const math::Bounds& bounds() const { return bounds_; }
    // Marks the mesh changed so the renderer uploads it again.
    void markChanged() { ++version_; }
    std::uint64_t version() const { return version_; }

    std::uint32_t gpuHandle = 0;
    std::uint64_t gpuVersion = 0;

private:
    math::Bounds bounds_;
    std::uint64_t version_ = 1;
};

}  // namespace engine
