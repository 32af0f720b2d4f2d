#include "platform/packages/ParticleSolver.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace engine {

namespace {

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

int ParticleSolver::addParticle(const Vector3& p, float invMass) {
    particles.push_back({p, p, std::max(0.0f, invMass)});
    return static_cast<int>(particles.size()) - 1;
}

void ParticleSolver::addConstraint(int a, int b, float stiffness, float rest) {
    int n = static_cast<int>(particles.size());
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
    if (rest < 0) rest = glm::distance(particles[a].position, particles[b].position);
    constraints.push_back({a, b, rest, math::clamp01(stiffness)});
}

void ParticleSolver::addTether(int particle, int anchor, float maxDistance) {
    int n = static_cast<int>(particles.size());
    if (particle < 0 || anchor < 0 || particle >= n || anchor >= n || particle == anchor) return;
    tethers.push_back({particle, anchor, std::max(0.0f, maxDistance)});
}

void ParticleSolver::setPinned(int index, bool pinned) {
    if (index < 0 || index >= static_cast<int>(particles.size())) return;
    particles[index].invMass = pinned ? 0.0f : 1.0f;
}

void ParticleSolver::moveParticle(int index, const Vector3& p, bool teleport) {
    if (index < 0 || index >= static_cast<int>(particles.size()) || !finite(p)) return;
    Particle& q = particles[index];
    Vector3 v = q.position - q.previous;
    q.position = p;
    q.previous = teleport ? p : p - v;
}

void ParticleSolver::solveConstraints() {
    for (const Constraint& c : constraints) {
        Particle& a = particles[c.a];
        Particle& b = particles[c.b];
        float w = a.invMass + b.invMass;
        if (w <= 0) continue;
        Vector3 d = b.position - a.position;
        float len = glm::length(d);
        if (len < 1e-9f) continue;
        Vector3 corr = d * ((len - c.rest) / (len * w) * c.stiffness);
        a.position += corr * a.invMass;
        b.position -= corr * b.invMass;
    }
    for (const Tether& t : tethers) {
        Particle& p = particles[t.particle];
        const Particle& a = particles[t.anchor];
        if (p.invMass <= 0 || a.invMass > 0) continue;  // only toward a pinned anchor
        Vector3 d = p.position - a.position;
        float len = glm::length(d);
        if (len > t.maxDistance && len > 1e-9f) p.position = a.position + d * (t.maxDistance / len);
    }
}

bool ParticleSolver::collideParticle(int index, const std::vector<Collider*>& near, bool last) {
    Particle& p = particles[index];
    bool touched = false;
    for (Collider* c : near) {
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
    float keep = 1 - math::clamp01(damping);
    for (Particle& p : particles) {
        if (p.invMass <= 0) {
            p.previous = p.position;
            continue;
        }
        Vector3 v = (p.position - p.previous) * keep;
        p.previous = p.position;
        p.position += v + gravity * (dt * dt);
    }
    // Nothing between this step's queries moves or changes a collider: they share one sync.
    PhysicsWorld::QueryRun run(collide && radius > 0 ? Physics::world() : nullptr);
    bool collisions = collide && radius > 0 && Physics::world();
    if (collisions) {
        near_.resize(particles.size());
        for (std::size_t i = 0; i < particles.size(); ++i) {
            near_[i].clear();
            const Particle& p = particles[i];
            if (p.invMass <= 0) continue;
            float reach = radius + glm::length(p.position - p.previous) + 0.01f;
            Physics::overlapSphere(p.position, reach, hits_, layerMask);
            for (Collider* c : hits_)
                if (!c->isTrigger) near_[i].push_back(c);
        }
    }
    contacts_.clear();
    contactCount_ = 0;
    int passes = std::max(1, iterations);
    std::vector<char>& touched = touched_;
    touched.assign(collisions ? particles.size() : 0, 0);
    for (int it = 0; it < passes; ++it) {
        solveConstraints();
        if (collisions)
            for (std::size_t i = 0; i < particles.size(); ++i)
                if (!near_[i].empty() && particles[i].invMass > 0 && collideParticle(static_cast<int>(i), near_[i], it == passes - 1))
                    touched[i] = 1;
    }
    for (char t : touched) contactCount_ += t;
}

}  // namespace engine
