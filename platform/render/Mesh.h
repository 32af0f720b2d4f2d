#pragma once
// Triangle meshes: primitives and meshes built in code (vertices, normals, tangents, uvs, sub-meshes).
// Front faces wind clockwise as seen from outside.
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
    // Loads "meshes/x" (a JSON mesh file); "primitives/cube" (sphere, capsule, cylinder, plane, quad) names a
    // primitive. nullptr and a log line when missing or malformed.
    static std::shared_ptr<Mesh> load(const std::string& path);
    // Parses mesh JSON text; throws AssetError naming `file` on bad input.
    static std::shared_ptr<Mesh> parse(const std::string& text, const std::string& file);

    // A new mesh with the same data (for per-object copies).
    std::shared_ptr<Mesh> clone() const;

    // All sub-meshes' triangles, or one sub-mesh's (empty when out of range).
    std::vector<std::uint32_t> triangles() const;
    const std::vector<std::uint32_t>& triangles(int subMesh) const;
    // Sets one sub-mesh's triangles and recalculates the bounds. Ignored (with a log line) when the count is
    // not a multiple of 3, an index is past the vertices, or the sub-mesh is out of range.
    void setTriangles(std::vector<std::uint32_t> tris, int subMesh = 0);
    int subMeshCount() const { return static_cast<int>(subMeshes.size()); }
    // At least 1.
    void setSubMeshCount(int n);
    int vertexCount() const { return static_cast<int>(vertices.size()); }
    void clear();
    // Area-weighted smooth normals of the triangles sharing each vertex.
    void recalculateNormals();
    void recalculateBounds();
    // Needs normals and uvs; vertices without them get (1, 0, 0, 1).
    void recalculateTangents();
    const math::Bounds& bounds() const { return bounds_; }
    void setBounds(const math::Bounds& b) { bounds_ = b; }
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
