/*
 * Drives a rope and a cloth through a ParticleSolver that keeps its particles in world space. On
 * awake, rebuild lays out particles, constraints and pins; each fixedUpdate copies the settings,
 * moves anchored or pinned particles to their transforms and then steps the solver, in that order;
 * lateUpdate writes the result to a LineRenderer or a mesh. Changed solver settings act at the
 * next fixed step, while shape fields such as segments or resolution need a rebuild.
 */
#include "platform/packages/ParticleRope.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Physics.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace engine {

Vector3 ParticleBody::particlePosition(int k) const {
    if (k < 0 || k >= particleCount()) return transform().position();
    return solver_.particles()[k].position;
}

void ParticleBody::setParticlePosition(int k, const Vector3& p, bool teleport) { solver_.moveParticle(k, p, teleport); }

// Runs before each step, so a field can change while the body moves. Limits apply to the solver's
// copy alone: a damping of 1.5 stays in the field but acts as 1.
void ParticleBody::applySettings() {
    solver_.iterations = std::clamp(iterations, 1, 200);
    solver_.damping = math::clamp01(damping);
    solver_.radius = std::max(0.0f, particleRadius);
    solver_.friction = math::clamp01(friction);
    solver_.collide = collide;
    // The default of -1 becomes a mask with all 32 bits set.
    solver_.layerMask = static_cast<std::uint32_t>(layerMask);
    solver_.gravity = useGravity ? Physics::gravity() : Vector3(0);
}

// Rope.

Vector3 ParticleRope::startPoint() const { return startAnchor ? startAnchor->position() : transform().position(); }

// Adds up the chain's constraints; tethers are kept apart in the solver and do not count. The
// result is `length` as of the last rebuild, up to rounding.
float ParticleRope::restLength() const {
    float sum = 0;
    for (auto& c : solver_.constraints()) sum += c.rest;
    return sum;
}

float ParticleRope::currentLength() const {
    float sum = 0;
    for (int i = 1; i < particleCount(); ++i)
        sum += glm::distance(solver_.particles()[i - 1].position, solver_.particles()[i].position);
    return sum;
}

void ParticleRope::rebuild() {
    // Limits are written back to the fields, so they agree with the particles made below.
    segments = std::clamp(segments, 1, 4096);
    // The negated test also catches a length that is not a number.
    if (!(length > 0) || !std::isfinite(length)) length = 0.01f;
    solver_.clear();
    Vector3 dir = math::normalized(direction);
    // A unit vector has a squared length of 1, so less than half means `direction` gave no usable
    // way.
    if (glm::dot(dir, dir) < 0.5f) dir = math::down;
    Vector3 start = startPoint();
    float piece = length / segments;
    for (int i = 0; i <= segments; ++i) solver_.addParticle(start + dir * (piece * i));
    // The rest length is given, not measured: 2 units in 20 segments make pieces of 0.1.
    for (int i = 0; i < segments; ++i) solver_.addConstraint(i, i + 1, 1, piece);
    // Tethers to both ends; each acts only while its end is pinned.
    for (int i = 1; i <= segments; ++i) solver_.addTether(i, 0, piece * i);
    // A tether's limit is the rope between the particle and that end. With 20 pieces of 0.1,
    // particle 5 may be 0.5 from the start and 1.5 from the far end.
    for (int i = 0; i < segments; ++i) solver_.addTether(i, segments, piece * (segments - i));
    solver_.setPinned(0, pinStart);
    // An end anchor pins the last particle even when pinEnd is false.
    solver_.setPinned(segments, pinEnd || endAnchor);
    // Just the last particle jumps to the anchor; the others stay along `direction` until the
    // constraints pull them over in later steps.
    if (endAnchor) solver_.moveParticle(segments, endAnchor->position(), true);
}

void ParticleRope::awake() { rebuild(); }

void ParticleRope::fixedUpdate() {
    if (particleCount() == 0) return;
    applySettings();
    // This sets the place alone. Whether the particle is pinned was decided by rebuild or
    // setPinned.
    if (pinStart) solver_.moveParticle(0, startPoint());
    int last = particleCount() - 1;
    if (endAnchor) solver_.moveParticle(last, endAnchor->position());
    solver_.step(Time::fixedDeltaTime());
}

void ParticleRope::lateUpdate() {
    auto* line = getComponent<LineRenderer>();
    if (!line) return;
    // Written in place: the line keeps its storage from frame to frame.
    std::vector<Vector3>& pts = line->positions;
    const auto& ps = solver_.particles();
    pts.resize(ps.size());
    if (line->useWorldSpace) {
        for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = ps[i].position;
        return;
    }
    // The line wants points in its object's space here, so the world positions are taken back
    // through the inverse transform.
    Matrix4x4 toLocal = transform().worldToLocalMatrix();
    for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = Vector3(toLocal * Vector4(ps[i].position, 1.0f));
}

// Cloth.

void FieldCodec<ClothPin>::read(const nlohmann::json& j, ClothPin& p, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("a pin object, got " + describe(j));
    const std::string base = ctx.pointer;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // The pointer names the key being read, so a failure reports the exact place; it is put
        // back after the loop.
        ctx.pointer = base + "/" + it.key();
        // Any offset given, even [0, 0, 0], clears offsetFromStart, which keeps rebuild from
        // measuring one over it.
        if (it.key() == "index") FieldCodec<int>::read(it.value(), p.index, ctx);
        else if (it.key() == "target") FieldCodec<Ref<Transform>>::read(it.value(), p.target, ctx);
        else if (it.key() == "offset") FieldCodec<Vector3>::read(it.value(), p.offset, ctx), p.offsetFromStart = false;
        else ctx.fail("index, target or offset");
    }
    ctx.pointer = base;
}

// offsetFromStart is copied too, so a copy of a pin not yet measured still takes its offset from
// its own cloth.
void FieldCodec<ClothPin>::copy(const ClothPin& s, ClothPin& d, CloneContext& ctx) {
    d.index = s.index;
    FieldCodec<Ref<Transform>>::copy(s.target, d.target, ctx);
    d.offset = s.offset;
    d.offsetFromStart = s.offsetFromStart;
}

// Particles are numbered row by row: at resolution 10, n is 11, there are 121 particles, and row
// 2, column 3 is particle 25.
void ParticleCloth::rebuild() {
    resolution = std::clamp(resolution, 1, 128);
    int n = columns();
    solver_.clear();
    const Transform& t = transform();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // The sheet is centred on the object: with width 1, column 0 lies at x = -0.5 and
            // column 10 at 0.5.
            Vector3 local{(static_cast<float>(c) / resolution - 0.5f) * width, 0,
                          (static_cast<float>(r) / resolution - 0.5f) * length};
            solver_.addParticle(t.transformPoint(local));
        }
    auto id = [n](int r, int c) { return r * n + c; };
    float s = math::clamp01(stretchStiffness), b = math::clamp01(bendStiffness);
    // One family at a time (along rows, across rows, both diagonals, then the bends), each in sets
    // that share no particle, so the solver projects them four at a time.
    for (int odd = 0; odd < 2; ++odd)
        for (int r = 0; r < n; ++r)
            for (int c = odd; c + 1 < n; c += 2) solver_.addConstraint(id(r, c), id(r, c + 1), s);
    // Rows pair as 0-1, 2-3 first and 1-2, 3-4 after, so within one pass no particle is in two
    // constraints.
    for (int odd = 0; odd < 2; ++odd)
        for (int r = odd; r + 1 < n; r += 2)
            for (int c = 0; c < n; ++c) solver_.addConstraint(id(r, c), id(r + 1, c), s);
    // The two diagonals of each cell resist shearing in both directions.
    for (int odd = 0; odd < 2; ++odd)
        for (int r = odd; r + 1 < n; r += 2)
            for (int c = 0; c + 1 < n; ++c) solver_.addConstraint(id(r, c), id(r + 1, c + 1), s);
    for (int odd = 0; odd < 2; ++odd)
        for (int r = odd; r + 1 < n; r += 2)
            for (int c = 0; c + 1 < n; ++c) solver_.addConstraint(id(r, c + 1), id(r + 1, c), s);
    if (b > 0) {
        // Pairs two apart: columns (or rows) 0,1 | 4,5 | ... with the ones two further, then 2,3 | 6,7 | ...
        for (int phase = 0; phase < 2; ++phase)
            for (int r = 0; r < n; ++r)
                for (int c = 0; c + 2 < n; ++c)
                    if ((c / 2) % 2 == phase) solver_.addConstraint(id(r, c), id(r, c + 2), b);
        for (int phase = 0; phase < 2; ++phase)
            for (int r = 0; r + 2 < n; ++r)
                if ((r / 2) % 2 == phase)
                    for (int c = 0; c < n; ++c) solver_.addConstraint(id(r, c), id(r + 2, c), b);
    }
    // These corners hold their world place, since updatePins moves just the entries of `pins`.
    if (pinCorners)
        for (int k : {id(0, 0), id(0, n - 1), id(n - 1, 0), id(n - 1, n - 1)}) solver_.setPinned(k, true);
    for (ClothPin& p : pins) {
        if (p.index < 0 || p.index >= particleCount()) continue;
        const Transform& target = p.target ? *p.target : t;
        // Measured once, from the flat layout; later rebuilds reuse the stored offset. An index
        // outside the grid is skipped but stays in the list.
        if (p.offsetFromStart) p.offset = target.inverseTransformPoint(solver_.particles()[p.index].position);
        p.offsetFromStart = false;
        solver_.setPinned(p.index, true);
        solver_.moveParticle(p.index, target.transformPoint(p.offset), true);
    }
    // Outside faces (sub-mesh 0) and the same grid wound the other way (sub-mesh 1).
    mesh_ = std::make_shared<Mesh>();
    mesh_->name = "cloth";
    int count = n * n;
    // Each particle has two vertices, i and count + i, because the two sides need opposite
    // normals.
    mesh_->vertices.resize(2 * count);
    mesh_->uv.resize(2 * count);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            mesh_->uv[id(r, c)] = mesh_->uv[count + id(r, c)] = {static_cast<float>(c) / resolution,
                                                                 static_cast<float>(r) / resolution};
    std::vector<std::uint32_t> top, under;
    for (int r = 0; r + 1 < n; ++r)
        for (int c = 0; c + 1 < n; ++c) {
            auto a = static_cast<std::uint32_t>(id(r, c)), bb = static_cast<std::uint32_t>(id(r + 1, c)),
                 cc = static_cast<std::uint32_t>(id(r + 1, c + 1)), d = static_cast<std::uint32_t>(id(r, c + 1));
            // For the first cell at resolution 10 the outside triangles are 0, 11, 12 and 0, 12,
            // 1; the inside ones are 121, 133, 132 and 121, 122, 133.
            top.insert(top.end(), {a, bb, cc, a, cc, d});
            auto o = static_cast<std::uint32_t>(count);
            under.insert(under.end(), {a + o, cc + o, bb + o, a + o, d + o, cc + o});
        }
    mesh_->setSubMeshCount(2);
    mesh_->subMeshes[0] = std::move(top);
    mesh_->subMeshes[1] = std::move(under);
    // Comes after the vertex arrays are sized and sub-mesh 0 is filled, as writeMesh checks the
    // size and takes normals from those triangles.
    writeMesh();
    gameObject().getOrAddComponent<MeshFilter>()->setMesh(mesh_);
}

// Earlier pins of the same particle go first, otherwise two targets would both move it each step.
// The offset is measured from the present position, so pinning causes no jump.
void ParticleCloth::pin(int index, Transform* target) {
    if (index < 0 || index >= particleCount()) return;
    const Transform& t = target ? *target : transform();
    for (auto it = pins.begin(); it != pins.end();)
        it = it->index == index ? pins.erase(it) : it + 1;
    ClothPin p;
    p.index = index;
    if (target) p.target = Ref<Transform>(target);
    p.offset = t.inverseTransformPoint(solver_.particles()[index].position);
    p.offsetFromStart = false;
    pins.push_back(p);
    solver_.setPinned(index, true);
}

// Also frees a corner held by pinCorners. A pinned particle carries no velocity out of a step, so
// a freed one starts from rest.
void ParticleCloth::unpin(int index) {
    for (auto it = pins.begin(); it != pins.end();)
        it = it->index == index ? pins.erase(it) : it + 1;
    solver_.setPinned(index, false);
}

void ParticleCloth::updatePins() {
    for (ClothPin& p : pins) {
        if (p.index < 0 || p.index >= particleCount()) continue;
        const Transform& target = p.target ? *p.target : transform();
        solver_.moveParticle(p.index, target.transformPoint(p.offset));
    }
}

void ParticleCloth::writeMesh() {
    if (!mesh_) return;
    Mesh& m = *mesh_;
    int count = particleCount();
    // Vertices are written only while the mesh still has two per particle.
    if (static_cast<int>(m.vertices.size()) != 2 * count) return;
    const auto& ps = solver_.particles();
    Matrix4x4 toLocal = transform().worldToLocalMatrix();
    Vector3* v = m.vertices.data();
    Vector3 lo(INFINITY), hi(-INFINITY);
    for (int i = 0; i < count; ++i) {
        v[i] = v[count + i] = Vector3(toLocal * Vector4(ps[i].position, 1.0f));
        lo = glm::min(lo, v[i]);
        hi = glm::max(hi, v[i]);
    }
    // Normals from the outside faces; the inside copy points the other way.
    m.normals.resize(2 * count);
    Vector3* nm = m.normals.data();
    std::fill(nm, nm + count, Vector3(0));
    const std::uint32_t* t = m.subMeshes.empty() ? nullptr : m.subMeshes[0].data();
    std::size_t indices = m.subMeshes.empty() ? 0 : m.subMeshes[0].size();
    for (std::size_t k = 0; k + 2 < indices; k += 3) {
        std::uint32_t a = t[k], b = t[k + 1], c = t[k + 2];
        // Indices past the outside half are skipped, as they would write outside the range cleared
        // above.
        if (a >= static_cast<std::uint32_t>(count) || b >= static_cast<std::uint32_t>(count) ||
            c >= static_cast<std::uint32_t>(count))
            continue;
        // Left unnormalized, the cross product has twice the triangle's area as its length, so
        // larger faces weigh more in the vertex normal.
        Vector3 f = glm::cross(v[b] - v[a], v[c] - v[a]);
        nm[a] += f;
        nm[b] += f;
        nm[c] += f;
    }
    for (int i = 0; i < count; ++i) {
        float len2 = glm::dot(nm[i], nm[i]);
        // A vertex whose faces have collapsed gets a zero normal instead of a division by almost
        // nothing.
        nm[i] = len2 > 1e-10f ? nm[i] * (1.0f / std::sqrt(len2)) : Vector3(0);
        nm[count + i] = -nm[i];
    }
    math::Bounds bounds;
    if (count > 0) bounds.setMinMax(lo, hi);
    m.setBounds(bounds);
    m.markChanged();
}

void ParticleCloth::awake() { rebuild(); }

void ParticleCloth::fixedUpdate() {
    if (particleCount() == 0) return;
    applySettings();
    updatePins();
    solver_.step(Time::fixedDeltaTime());
}

// Written every frame, even without a new step: the particles are in world space, so the vertices
// change whenever the object itself moves.
void ParticleCloth::lateUpdate() { writeMesh(); }

void registerParticleRopeTypes() {
    registerType<ParticleBody>("ParticleBody")
        .field("iterations", &ParticleBody::iterations)
        .field("damping", &ParticleBody::damping)
        .field("particleRadius", &ParticleBody::particleRadius)
        .field("friction", &ParticleBody::friction)
        .field("collide", &ParticleBody::collide)
        .field("useGravity", &ParticleBody::useGravity)
        .field("layerMask", &ParticleBody::layerMask);
    registerType<ParticleRope>("ParticleRope")
        .base<ParticleBody>()
        .field("segments", &ParticleRope::segments)
        .field("length", &ParticleRope::length)
        .field("direction", &ParticleRope::direction)
        .field("startAnchor", &ParticleRope::startAnchor)
        .field("endAnchor", &ParticleRope::endAnchor)
        .field("pinStart", &ParticleRope::pinStart)
        .field("pinEnd", &ParticleRope::pinEnd)
        .method("rebuild", &ParticleRope::rebuild);
    // The `pins` entries are read and copied by FieldCodec<ClothPin> above.
    registerType<ParticleCloth>("ParticleCloth")
        .base<ParticleBody>()
        .field("width", &ParticleCloth::width)
        .field("length", &ParticleCloth::length)
        .field("resolution", &ParticleCloth::resolution)
        .field("stretchStiffness", &ParticleCloth::stretchStiffness)
        .field("bendStiffness", &ParticleCloth::bendStiffness)
        .field("pinCorners", &ParticleCloth::pinCorners)
        .field("pins", &ParticleCloth::pins)
        .method("rebuild", &ParticleCloth::rebuild);
}

}  // namespace engine
