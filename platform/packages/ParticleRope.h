#pragma once
// A rope and a cloth simulated by the particle solver. The rope is a chain of particles with distance
// constraints, its ends pinned to its object or to anchor transforms; a LineRenderer on its object
// shows it. The cloth is a grid of particles with stretch and bend constraints whose pins follow
// transforms (a rigid body's object, say); it writes its mesh (outside and inside faces) each step.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/packages/ParticleSolver.h"

namespace engine {

class Mesh;

// Settings both share.
class ParticleBody : public Behaviour {
public:
    int iterations = 12;
    float damping = 0.02f;
    float particleRadius = 0.05f;
    float friction = 0.5f;
    bool collide = true;
    bool useGravity = true;
    int layerMask = -1;  // colliders the particles meet

    int particleCount() const { return solver_.particleCount(); }
    // World position of particle k; the object's position when out of range.
    Vector3 particlePosition(int k) const;
    // Moves particle k (keeping its velocity unless `teleport`). Out of range: ignored.
    void setParticlePosition(int k, const Vector3& p, bool teleport = false);
    // The solver, for reading constraints and contacts.
    const ParticleSolver& solver() const { return solver_; }

protected:
    void applySettings();
    ParticleSolver solver_;
};

class ParticleRope : public ParticleBody {
public:
    int segments = 20;          // particles = segments + 1 (segments at least 1)
    float length = 2;           // rest length of the whole rope
    Vector3 direction{0, -1, 0};  // the way the rope is laid out at start from its start point (world)
    Ref<Transform> startAnchor;  // none: the rope's own object
    Ref<Transform> endAnchor;    // none: the end hangs free unless pinEnd
    bool pinStart = true;
    bool pinEnd = false;

    // Lays the rope out again from the start point along `direction`.
    void rebuild();
    // Rest length of the rope, and the length along its particles now.
    float restLength() const;
    float currentLength() const;
    // Pins or frees the end particle (k = 0 is the start).
    void setPinned(int k, bool pinned) { solver_.setPinned(k, pinned); }

    void awake() override;
    void fixedUpdate() override;
    void lateUpdate() override;

private:
    Vector3 startPoint() const;
};

// A cloth pin: particle `index` held at `offset` in the target's space (the cloth's object without one).
struct ClothPin {
    int index = 0;
    Ref<Transform> target;
    Vector3 offset{0};
    bool offsetFromStart = true;  // true until an offset is given: taken where the particle starts
};

template <>
struct FieldCodec<ClothPin> {
    // {"index": i, "target": path, "offset": [x, y, z]}; a missing offset is taken where the particle starts.
    static void read(const nlohmann::json& j, ClothPin& p, LoadContext& ctx);
    static void copy(const ClothPin& s, ClothPin& d, CloneContext& ctx);
};

class ParticleCloth : public ParticleBody {
public:
    float width = 1;   // along the object's x
    float length = 1;  // along the object's z
    int resolution = 10;  // cells per side (1..128)
    float stretchStiffness = 1;
    float bendStiffness = 0.2f;  // constraints between particles two apart
    // Particles pinned at start; the pin list below adds targets.
    bool pinCorners = false;
    std::vector<ClothPin> pins;

    // Builds the particles and the mesh again from the fields at the object's pose.
    void rebuild();
    int columns() const { return resolution + 1; }
    // Pins particle `index` to `target` (the cloth's object when null) where it is now.
    void pin(int index, Transform* target);
    void unpin(int index);
    // Mesh the cloth writes: sub-mesh 0 faces the object's up, sub-mesh 1 the other way.
    std::shared_ptr<Mesh> mesh() const { return mesh_; }

    void awake() override;
    void fixedUpdate() override;
    void lateUpdate() override;

private:
    void updatePins();
    void writeMesh();
    std::shared_ptr<Mesh> mesh_;
};

// The registration block of the rope and the cloth; listed in registerPlatformTypes.
void registerParticleRopeTypes();

}  // namespace engine
