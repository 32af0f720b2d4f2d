#pragma once
// Procedural closed meshes: a box with rounded edges, a cylinder with rounded rims, and a tube (a thick
// pipe). Each is a builder function and a component that fills its object's MeshFilter from its fields.
// Meshes are centred on the origin, y up, with outward normals and uvs.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

class Mesh;
class Material;
class Transform;

namespace primitives {
// A width x height x length box whose edges are rounded by `radius` (clamped to half the smallest size),
// each rounding made of `segments` steps (at least 1).
std::shared_ptr<Mesh> roundedBox(float width, float height, float length, float radius, int segments);
// A cylinder of `radius` and `height` whose rims are rounded by `edgeRadius` (clamped to the radius and half
// the height), `sides` around (at least 3) and `edgeSegments` steps per rim (at least 1).
std::shared_ptr<Mesh> roundedCylinder(float radius, float height, float edgeRadius, int sides, int edgeSegments);
// A pipe between `innerRadius` and `outerRadius` (swapped when reversed; the inner one kept a little
// inside), `height` tall, `sides` around (at least 3).
std::shared_ptr<Mesh> tube(float outerRadius, float innerRadius, float height, int sides);
}  // namespace primitives

// Base of the shape components: builds on awake and again on rebuild(), into the MeshFilter of its object
// (one is added when missing).
class PrimitiveMeshBuilder : public Behaviour {
public:
    void awake() override { rebuild(); }
    // Makes the mesh again from the fields.
    void rebuild();
    virtual std::shared_ptr<Mesh> build() const = 0;
};

class RoundedBox : public PrimitiveMeshBuilder {
public:
    float width = 1;
    float height = 1;
    float length = 1;
    float radius = 0.1f;
    int segments = 3;
    std::shared_ptr<Mesh> build() const override;
    // A new object with a rounded box of these sizes at a world pose, drawn with `material`, under `parent`.
    static RoundedBox* create(float width, float height, float length, const Vector3& position,
                              const Quaternion& rotation, std::shared_ptr<Material> material,
                              Transform* parent = nullptr);
};

class RoundedCylinder : public PrimitiveMeshBuilder {
public:
    float radius = 0.5f;
    float height = 1;
    float edgeRadius = 0.1f;
    int sides = 24;
    int edgeSegments = 3;
    std::shared_ptr<Mesh> build() const override;
};

class Tube : public PrimitiveMeshBuilder {
public:
    float outerRadius = 0.5f;
    float innerRadius = 0.4f;
    float height = 1;
    int sides = 24;
    std::shared_ptr<Mesh> build() const override;
};

// The registration block of the shape components; listed in registerPlatformTypes.
void registerPrimitiveMeshTypes();

}  // namespace engine
