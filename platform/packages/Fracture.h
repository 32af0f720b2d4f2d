#pragma once
// Breaking an object into rigid pieces. initialize() splits the mesh of its object at run time into
// convex pieces by seeded plane cuts (closed pieces, the cut faces capped with their own normals and
// planar uvs in sub-mesh 1), gives each a convex mesh collider and a rigid body (children of the object,
// sharing its velocity; each collider's hull is the piece moved in by the hull's collision margin, so
// the pieces touch without overlapping), hides the original (renderers and colliders off, its body
// removed) and raises the demolition event with the list of fragments. With preSplit the pieces are
// authored as children with meshes, and the same call turns them loose instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {

class GameObject;
class Material;
class Mesh;

namespace fracture {
// One piece of a split: its mesh (vertices relative to `center`, in the source mesh's space), its centre
// of volume and its volume.
struct Piece {
    std::shared_ptr<Mesh> mesh;
    Vector3 center{0};
    float volume = 0;
};
// Splits a closed mesh into `count` (1..256) convex pieces. A mesh that is not convex is split as its
// bounding box. The same seed gives the same pieces.
std::vector<Piece> split(const Mesh& mesh, int count, std::uint32_t seed);
// Volume enclosed by a closed mesh with outward faces (all sub-meshes).
float volume(const Mesh& mesh);
// The corners of a convex piece (a closed mesh with outward faces) once every face is moved in by
// `inset`, measured after scaling the mesh by `scale` (the corners are unscaled again): the points of a
// hull that, padded by `inset`, lies on the piece's own faces. Empty when the piece is too thin for it.
std::vector<Vector3> insetCorners(const Mesh& piece, const Vector3& scale, float inset);
}  // namespace fracture

class Fracture : public Behaviour {
public:
    int fragmentCount = 8;
    int seed = 1;
    // Pieces are the children with meshes, authored beforehand.
    bool preSplit = false;
    // Mass shared by the fragments by volume; 0 takes the mass of the object's own body (1 without one).
    float totalMass = 0;
    // Drawn on the cut faces; none: the object's own material.
    std::shared_ptr<Material> insideMaterial;

    // Breaks the object once; later calls do nothing. Returns the fragments.
    std::vector<GameObject*> initialize();
    bool initialized() const { return initialized_; }
    // The fragments not destroyed since.
    std::vector<GameObject*> fragments() const;

    // Called with the broken object and its fragments whenever any object breaks.
    using DemolitionListener = std::function<void(GameObject& demolished, const std::vector<GameObject*>& fragments)>;
    static int addDemolitionListener(DemolitionListener fn);
    static void removeDemolitionListener(int id);

private:
    void hideOriginal(Vector3& velocity, Vector3& angular, float& mass);
    std::vector<Ref<GameObject>> fragments_;
    bool initialized_ = false;
};

// The registration block of Fracture; listed in registerPlatformTypes.
void registerFractureTypes();

}  // namespace engine
