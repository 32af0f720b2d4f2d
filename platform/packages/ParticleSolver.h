#pragma once
// A position-based particle solver shared by the rope and the cloth: verlet integration, distance
// constraints between particle pairs, pinned particles (no inverse mass), and collisions with the
// physics world's colliders found by queries (particles are small spheres that slide with friction).
// Everything is in world space.
//
// Constraints are projected in the order they were added, then the tethers in theirs. Runs of
// consecutive constraints that share no moving particle are projected four at a time, so a caller that
// adds independent constraints next to each other (a grid's rows, say) gets the fast path.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"

namespace engine {


class ParticleSolver {
public:
    struct alignas(16) Particle {
        Vector3 position{0};
        float pad_ = 0;  // keeps `position` a 16-byte block for the batched projection; always 0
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

    Vector3 gravity{0, -9.81f, 0};
    float damping = 0.02f;   // fraction of the velocity lost per step
    int iterations = 12;     // constraint passes per step (at least 1)
    float radius = 0.05f;    // collision radius of a particle
    float friction = 0.5f;   // fraction of the sliding motion removed at a contact, in [0, 1]
    bool collide = true;
    std::uint32_t layerMask = 0xFFFFFFFFu;

    const std::vector<Particle>& particles() const { return particles_; }
    const std::vector<Constraint>& constraints() const { return constraints_; }
    const std::vector<Tether>& tethers() const { return tethers_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Removes every particle, constraint and tether.
    void clear();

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
    // Up to four projections that share no moving particle: both ends' positions (into the particle
    // array; compiled again whenever it may have moved), rest lengths and each end's share of the
    // correction (0 for a pinned end).
    struct Batch {
        float* a[4];
        float* b[4];
        float rest[4], shareA[4], shareB[4];
        int lanes = 0;
        bool oneWay = false;  // a tether: corrects only when stretched
    };

    void compile();
    void solveConstraints();
    void findNearColliders();
    bool collideParticle(int index, const int* near, int count, bool last);

    // False in a copy (its batches would point into the source's particles).
    struct Flag {
        bool on = false;
        Flag() = default;
        Flag(const Flag&) {}
        Flag& operator=(const Flag&) { on = false; return *this; }
        Flag& operator=(bool v) { on = v; return *this; }
        explicit operator bool() const { return on; }
    };

    std::vector<Particle> particles_;
    std::vector<Constraint> constraints_;
    std::vector<Tether> tethers_;
    Flag compiled_;
    std::vector<Batch> batches_;
    std::vector<int> batchStamp_;  // per particle, the batch that last moved it (while compiling)

    // Colliders near each particle this step (indices into candidates_):
    // near_[nearBegin_[i] .. nearBegin_[i + 1]).
    std::vector<int> near_;
    std::vector<int> nearBegin_;
    std::vector<int> colliding_;   // particles with colliders near
    std::vector<Collider*> hits_;  // one overlap query's result, storage kept
    struct Candidate {
        Collider* collider;
        Vector3 min, max;
    };
    std::vector<Candidate> candidates_;
    std::vector<int> group_;       // candidates of one query group
    bool metLastStep_ = true;      // the last step's queries found colliders
    std::vector<float> reach_;     // per particle, how far it can meet a collider this step (-1: never)
    std::vector<char> touched_;    // per particle, touched in the last pass
    std::vector<Contact> contacts_;
    int contactCount_ = 0;
};

}  // namespace engine
