#include "platform/packages/ParticleSolver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace engine {

namespace {

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Particles a collision query covers at once (neighbours in index order lie close in a rope or a grid).
constexpr int kQueryGroup = 16;
constexpr float kMinLength = 1e-9f;

// The projection loop is also built for processors with the three-operand vector forms, chosen at
// load time where the platform allows (same arithmetic, fewer register copies).
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define SOLVER_CLONES __attribute__((target_clones("avx", "default")))
#else
#define SOLVER_CLONES
#endif

#if defined(__SSE2__)
// Lane L of v in all four lanes (one non-destructive shuffle).
template <int L>
__m128 lane(__m128 v) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), L * 0x55));
}
#endif

}  // namespace

void ParticleSolver::clear() {
    particles_.clear();
    constraints_.clear();
    tethers_.clear();
    compiled_ = false;
}

int ParticleSolver::addParticle(const Vector3& p, float invMass) {
    Particle q;
    q.position = q.previous = p;
    q.invMass = std::max(0.0f, invMass);
    particles_.push_back(q);
    compiled_ = false;
    return static_cast<int>(particles_.size()) - 1;
}

void ParticleSolver::addConstraint(int a, int b, float stiffness, float rest) {
    int n = particleCount();
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
    if (rest < 0) rest = glm::distance(particles_[a].position, particles_[b].position);
    constraints_.push_back({a, b, rest, math::clamp01(stiffness)});
    compiled_ = false;
}

void ParticleSolver::addTether(int particle, int anchor, float maxDistance) {
    int n = particleCount();
    if (particle < 0 || anchor < 0 || particle >= n || anchor >= n || particle == anchor) return;
    tethers_.push_back({particle, anchor, std::max(0.0f, maxDistance)});
    compiled_ = false;
}

void ParticleSolver::setPinned(int index, bool pinned) {
    if (index < 0 || index >= particleCount()) return;
    float w = pinned ? 0.0f : 1.0f;
    if (particles_[index].invMass != w) compiled_ = false;
    particles_[index].invMass = w;
}

void ParticleSolver::moveParticle(int index, const Vector3& p, bool teleport) {
    if (index < 0 || index >= particleCount() || !finite(p)) return;
    Particle& q = particles_[index];
    Vector3 v = q.position - q.previous;
    q.position = p;
    q.previous = teleport ? p : p - v;
}

// Packs the constraints, then the tethers that can act (a moving particle toward a pinned anchor), into
// batches in list order. A batch closes when the next projection would move a particle the batch
// already moves; pinned particles are only read, so any number of a batch's projections may share one.
void ParticleSolver::compile() {
    batches_.clear();
    batchStamp_.assign(particles_.size(), -1);
    auto add = [&](int a, int b, float rest, float shareA, float shareB, bool oneWay) {
        bool movesA = shareA > 0, movesB = shareB > 0;
        int cur = static_cast<int>(batches_.size()) - 1;
        bool open = cur >= 0 && batches_[cur].lanes < 4 && batches_[cur].oneWay == oneWay &&
                    !(movesA && batchStamp_[a] == cur) && !(movesB && batchStamp_[b] == cur);
        if (!open) {
            batches_.emplace_back();
            batches_.back().oneWay = oneWay;
            cur = static_cast<int>(batches_.size()) - 1;
        }
        Batch& q = batches_[cur];
        int l = q.lanes++;
        q.a[l] = &particles_[a].position.x;
        q.b[l] = &particles_[b].position.x;
        q.rest[l] = rest;
        q.shareA[l] = shareA;
        q.shareB[l] = shareB;
        if (movesA) batchStamp_[a] = cur;
        if (movesB) batchStamp_[b] = cur;
    };
    for (const Constraint& c : constraints_) {
        float wa = particles_[c.a].invMass, wb = particles_[c.b].invMass, w = wa + wb;
        if (!(w > 0) || !(c.stiffness > 0)) continue;
        add(c.a, c.b, c.rest, c.stiffness * wa / w, c.stiffness * wb / w, false);
    }
    for (const Tether& t : tethers_)
        if (particles_[t.particle].invMass > 0 && particles_[t.anchor].invMass <= 0)
            add(t.anchor, t.particle, t.maxDistance, 0, 1, true);
    // Unused lanes of a partly filled batch are never read; give them harmless values anyway.
    for (Batch& q : batches_)
        for (int l = q.lanes; l < 4; ++l) q.a[l] = q.b[l] = q.a[0], q.rest[l] = q.shareA[l] = q.shareB[l] = 0;
    // Per-step lists sized for every particle, so steps do not grow them one by one.
    std::size_t n = particles_.size();
    nearBegin_.reserve(n + 1);
    reach_.reserve(n);
    colliding_.reserve(n);
    touched_.reserve(n);
    contacts_.reserve(n);
    near_.reserve(n);
    compiled_ = true;
}

// Each projection moves both ends along their difference d by (|d| - rest) / |d| times the end's share
// (a tether only when stretched). Four at a time when the batch is full; the same arithmetic either way.
SOLVER_CLONES void ParticleSolver::solveConstraints() {
    for (const Batch& q : batches_) {
#if defined(__SSE2__)
        if (q.lanes == 4) {
            // Pointers read before any store (a store could otherwise be taken to change them).
            float* const pa[4] = {q.a[0], q.a[1], q.a[2], q.a[3]};
            float* const pb[4] = {q.b[0], q.b[1], q.b[2], q.b[3]};
            __m128 a0 = _mm_load_ps(pa[0]), a1 = _mm_load_ps(pa[1]), a2 = _mm_load_ps(pa[2]), a3 = _mm_load_ps(pa[3]);
            __m128 b0 = _mm_load_ps(pb[0]), b1 = _mm_load_ps(pb[1]), b2 = _mm_load_ps(pb[2]), b3 = _mm_load_ps(pb[3]);
            __m128 d0 = _mm_sub_ps(b0, a0), d1 = _mm_sub_ps(b1, a1), d2 = _mm_sub_ps(b2, a2), d3 = _mm_sub_ps(b3, a3);
            __m128 s0 = _mm_mul_ps(d0, d0), s1 = _mm_mul_ps(d1, d1), s2 = _mm_mul_ps(d2, d2), s3 = _mm_mul_ps(d3, d3);
            __m128 t0 = _mm_unpacklo_ps(s0, s1), t1 = _mm_unpacklo_ps(s2, s3);  // x0 x1 y0 y1, x2 x3 y2 y3
            __m128 t2 = _mm_unpackhi_ps(s0, s1), t3 = _mm_unpackhi_ps(s2, s3);  // z0 z1 . ., z2 z3 . .
            __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_movelh_ps(t0, t1), _mm_movehl_ps(t1, t0)), _mm_movelh_ps(t2, t3));
            __m128 len = _mm_sqrt_ps(len2);
            __m128 valid = _mm_cmpge_ps(len, _mm_set1_ps(kMinLength));
            __m128 s = _mm_div_ps(_mm_sub_ps(len, _mm_loadu_ps(q.rest)), len);
            if (q.oneWay) s = _mm_max_ps(s, _mm_setzero_ps());
            s = _mm_and_ps(s, valid);  // too short (or not a number): no correction
            __m128 sa = _mm_mul_ps(s, _mm_loadu_ps(q.shareA)), sb = _mm_mul_ps(s, _mm_loadu_ps(q.shareB));
            _mm_store_ps(pa[0], _mm_add_ps(a0, _mm_mul_ps(d0, lane<0>(sa))));
            _mm_store_ps(pb[0], _mm_sub_ps(b0, _mm_mul_ps(d0, lane<0>(sb))));
            _mm_store_ps(pa[1], _mm_add_ps(a1, _mm_mul_ps(d1, lane<1>(sa))));
            _mm_store_ps(pb[1], _mm_sub_ps(b1, _mm_mul_ps(d1, lane<1>(sb))));
            _mm_store_ps(pa[2], _mm_add_ps(a2, _mm_mul_ps(d2, lane<2>(sa))));
            _mm_store_ps(pb[2], _mm_sub_ps(b2, _mm_mul_ps(d2, lane<2>(sb))));
            _mm_store_ps(pa[3], _mm_add_ps(a3, _mm_mul_ps(d3, lane<3>(sa))));
            _mm_store_ps(pb[3], _mm_sub_ps(b3, _mm_mul_ps(d3, lane<3>(sb))));
            continue;
        }
#endif
        for (int l = 0; l < q.lanes; ++l) {
            float* a = q.a[l];
            float* b = q.b[l];
            float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
            float len = std::sqrt((dx * dx + dy * dy) + dz * dz);
            if (!(len >= kMinLength)) continue;
            float s = (len - q.rest[l]) / len;
            if (q.oneWay && !(s > 0)) continue;
            float sa = s * q.shareA[l], sb = s * q.shareB[l];
            a[0] += dx * sa, a[1] += dy * sa, a[2] += dz * sa;
            b[0] -= dx * sb, b[1] -= dy * sb, b[2] -= dz * sb;
        }
    }
}

// Colliders near each moving particle this step: one overlap query per group of neighbouring particles
// (a sphere around the group's reach; one sphere around all of them first when the last step found
// nothing near), then each particle keeps the colliders whose bounds its own reach touches. Every
// collider a particle's reach touches is kept (the group's sphere holds every particle's reach, and a
// shape lies inside its bounds); a few kept ones may turn out farther.
void ParticleSolver::findNearColliders() {
    int n = particleCount();
    near_.clear();
    colliding_.clear();
    candidates_.clear();
    nearBegin_.assign(n + 1, 0);
    reach_.resize(n);
    for (int i = 0; i < n; ++i) {
        const Particle& p = particles_[i];
        float reach = radius + glm::length(p.position - p.previous) + 0.01f;
        // Pinned particles and ones that are not numbers meet nothing.
        reach_[i] = p.invMass > 0 && finite(p.position) && std::isfinite(reach) ? reach : -1;
    }
    // Candidates (indices into candidates_) of the particles first..last-1, from one query.
    auto query = [&](int first, int last) {
        group_.clear();
        Vector3 lo(INFINITY), hi(-INFINITY);
        for (int i = first; i < last; ++i) {
            if (reach_[i] < 0) continue;
            lo = glm::min(lo, particles_[i].position - reach_[i]);
            hi = glm::max(hi, particles_[i].position + reach_[i]);
        }
        if (!(lo.x <= hi.x)) return;
        Physics::overlapSphere((lo + hi) * 0.5f, glm::length(hi - lo) * 0.5f, hits_, layerMask);
        for (Collider* c : hits_) {
            if (c->isTrigger) continue;
            int k = 0, count = static_cast<int>(candidates_.size());
            while (k < count && candidates_[k].collider != c) ++k;
            if (k == count) {
                math::Bounds b = c->bounds();
                candidates_.push_back({c, b.min(), b.max()});
            }
            group_.push_back(k);
        }
    };
    auto keep = [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            nearBegin_[i] = static_cast<int>(near_.size());
            float reach = reach_[i];
            if (group_.empty() || reach < 0) continue;
            Vector3 pl = particles_[i].position - reach, ph = particles_[i].position + reach;
            for (int k : group_) {
                const Candidate& c = candidates_[k];
                if (pl.x <= c.max.x && ph.x >= c.min.x && pl.y <= c.max.y && ph.y >= c.min.y && pl.z <= c.max.z &&
                    ph.z >= c.min.z)
                    near_.push_back(k);
            }
            if (static_cast<int>(near_.size()) > nearBegin_[i]) colliding_.push_back(i);
        }
    };
    // A body that met nothing last step first asks once for all its particles: nothing there, no more.
    bool done = false;
    if (!metLastStep_ && n > kQueryGroup) {
        query(0, n);
        done = group_.empty();
        candidates_.clear();
    }
    for (int first = 0; first < n && !done; first += kQueryGroup) {
        int last = std::min(n, first + kQueryGroup);
        query(first, last);
        keep(first, last);
    }
    metLastStep_ = !candidates_.empty();
    nearBegin_[n] = static_cast<int>(near_.size());
}

bool ParticleSolver::collideParticle(int index, const int* near, int count, bool last) {
    Particle& p = particles_[index];
    bool touched = false;
    for (int k = 0; k < count; ++k) {
        const Candidate& cand = candidates_[near[k]];
        // Farther than the radius from the collider's bounds: farther from its shape as well.
        if (glm::any(glm::lessThan(p.position, cand.min - radius)) ||
            glm::any(glm::greaterThan(p.position, cand.max + radius)))
            continue;
        Collider* c = cand.collider;
        if (!c || !c->isActiveAndEnabled()) continue;
        Vector3 q = c->closestPoint(p.position);
        Vector3 d = p.position - q;
        float len = glm::length(d);
        Vector3 n;
        if (len > 1e-6f) {
            if (len >= radius) continue;
            n = d / len;
            p.position = q + n * radius;
        } else {
            // Inside the shape: back out along the path the particle came by.
            Vector3 path = p.position - p.previous;
            float pl = glm::length(path);
            RaycastHit hit;
            if (pl > 1e-6f && c->raycast(math::Ray{p.previous, path / pl}, hit, pl + radius)) {
                n = hit.normal;
                p.position = hit.point + n * radius;
            } else {
                math::Bounds b = c->bounds();
                Vector3 lo = p.position - b.min(), hi = b.max() - p.position;
                float best = lo.x;
                n = {-1, 0, 0};
                const float dist[5] = {hi.x, lo.y, hi.y, lo.z, hi.z};
                const Vector3 dirs[5] = {{1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
                for (int i = 0; i < 5; ++i)
                    if (dist[i] < best) best = dist[i], n = dirs[i];
                p.position += n * (best + radius);
            }
        }
        if (last) {
            Vector3 v = p.position - p.previous;
            p.previous += (v - n * glm::dot(v, n)) * math::clamp01(friction);
            contacts_.push_back({index, Ref<Collider>(c), n});
        }
        touched = true;
    }
    return touched;
}

void ParticleSolver::step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    if (!compiled_) compile();
    float keep = 1 - math::clamp01(damping);
    Vector3 fall = gravity * (dt * dt);
    for (Particle& p : particles_) {
        if (p.invMass <= 0) {
            p.previous = p.position;
            continue;
        }
        Vector3 v = (p.position - p.previous) * keep;
        p.previous = p.position;
        p.position += v + fall;
    }
    // Nothing between this step's queries moves or changes a collider: they share one sync.
    PhysicsWorld::QueryRun run(collide && radius > 0 ? Physics::world() : nullptr);
    bool collisions = collide && radius > 0 && Physics::world();
    if (collisions) findNearColliders();
    contacts_.clear();
    contactCount_ = 0;
    int passes = std::max(1, iterations);
    touched_.assign(collisions ? particles_.size() : 0, 0);
    for (int it = 0; it < passes; ++it) {
        solveConstraints();
        if (collisions)
            for (int i : colliding_)
                if (collideParticle(i, near_.data() + nearBegin_[i], nearBegin_[i + 1] - nearBegin_[i], it == passes - 1))
                    touched_[i] = 1;
    }
    for (char t : touched_) contactCount_ += t;
}

}  // namespace engine
