#pragma once
// A position-based particle solver shared by the rope and the cloth: verlet integration, distance
// constraints between particle pairs, pinned particles (no inverse mass), and collisions with the
// physics world's colliders found by queries (particles are small spheres that slide with friction).
// Everything is in world space.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"

namespace engine {


class ParticleSolver {
public:
    struct Particle {
        Vector3 position{0};
        Vector3 previous{0};
        float invMass = 1;  // 0: pinned, moved only by setting its position
    };
    // Keeps particles a and b `rest` apart; stiffness 1 fixes the whole error each iteration.
    struct Constraint {
        int a = 0, b = 0;
        float rest = 0;
        float stiffness = 1;
    };

    // Keeps a particle within `maxDistance` of an anchor particle (one way: only the particle moves).
    // Tethers to a pinned end stop a long chain from stretching under its own weight.
    struct Tether {
        int particle = 0, anchor = 0;
        float maxDistance = 0;
    };

    // A particle touching a collider at the end of a step: the collider and the surface normal there.
    struct Contact {
        int particle = 0;
        Ref<Collider> collider;
        Vector3 normal{0, 1, 0};
    };

    std::vector<Particle> particles;
    std::vector<Constraint> constraints;
    std::vector<Tether> tethers;
    Vector3 gravity{0, -9.81f, 0};
    float damping = 0.02f;   // fraction of the velocity lost per step
    int iterations = 12;     // constraint passes per step (at least 1)
    float radius = 0.05f;    // collision radius of a particle
    float friction = 0.5f;   // fraction of the sliding motion removed at a contact, in [0, 1]
    bool collide = true;
    std::uint32_t layerMask = 0xFFFFFFFFu;

    // Adds a particle at rest at `p`; returns its index.
    int addParticle(const Vector3& p, float invMass = 1);
    // Adds a distance constraint; a negative rest length takes the particles' current distance.
    // Ignored when an index is out of range or a == b.
    void addConstraint(int a, int b, float stiffness = 1, float rest = -1);
    // Ignored when an index is out of range or particle == anchor.
    void addTether(int particle, int anchor, float maxDistance);
    // Pins a particle where it is (or frees it with mass 1). Out of range: ignored.
    void setPinned(int index, bool pinned);
    // Moves a particle (a pinned one follows its anchor this way); its velocity is kept unless `teleport`.
    void moveParticle(int index, const Vector3& p, bool teleport = false);
    // Advances by dt seconds (ignored when dt is not positive or not finite).
    void step(float dt);
    // Number of particles touching a collider after the last step, and the contacts themselves.
    int contactCount() const { return contactCount_; }
    const std::vector<Contact>& contacts() const { return contacts_; }

private:
    void solveConstraints();
    bool collideParticle(int index, const std::vector<Collider*>& near, bool last);
    std::vector<std::vector<Collider*>> near_;
    std::vector<Collider*> hits_;  // one particle's overlap query, storage kept
    std::vector<char> touched_;    // per particle, touched in the last pass
    std::vector<Contact> contacts_;
    int contactCount_ = 0;
};

}  // namespace engine
