/*
 * Simulates particles on the CPU and turns them into camera-facing quads. On each update,
 * advance() ages and moves the live particles, drops the expired ones, collides the rest, and only
 * then emits new ones and looks at the stop action. Particles are stored in simulation space, and
 * simulationToWorld() converts them for collision, bounds and drawing. Playback calls mostly just
 * change the state that the next advance() reads. The ray cast used for collisions is shared by
 * all systems and has to be installed before any of them can collide. The last part reads the
 * settings from scene JSON and registers the type.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/AssetJson.h"
#include "platform/render/RenderFrame.h"

namespace engine {

namespace {

// A function-local static is built on first use, so installing a ray cast does not depend on the
// initialisation order of other globals. It starts empty, which collide() checks for.
ParticleSystem::Raycaster& raycaster() {
    static ParticleSystem::Raycaster r;
    return r;
}

// Built once on first use and then shared by the systems that have no material of their own, so a
// change to it shows in all of them.
std::shared_ptr<Material> defaultParticleMaterial() {
    static std::shared_ptr<Material> m = [] {
        const int n = 64;
        auto tex = std::make_shared<Texture>(n, n, Color::clear());
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Maps texel centres to -1..1: for n = 64, x = 0 gives about -0.984 and x = 63
                // gives 0.984, so the disc is centred.
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                float r = std::sqrt(dx * dx + dy * dy);
                // Alpha is full up to r = 0.6, 0.5 at r = 0.8 and 0 from r = 1, which gives a
                // solid core with a soft rim and clear corners.
                tex->setPixel(x, y, {1, 1, 1, math::clamp01((1 - r) * 2.5f)});
            }
        auto d = std::make_shared<Material>("particles/standard unlit");
        d->name = "Default-Particle";
        d->setMainTexture(tex);
        return d;
    }();
    return m;
}

// A maximum that is not above the minimum means a fixed value: startLifetime 5 with the default
// maximum of -1 gives 5.
float pick(float lo, float hi) { return hi > lo ? Random::range(lo, hi) : lo; }

}  // namespace

// Handing back the old ray cast lets a caller install its own for a while and then restore the
// previous one.
ParticleSystem::Raycaster ParticleSystem::setRaycaster(Raycaster r) {
    Raycaster old = std::move(raycaster());
    raycaster() = std::move(r);
    return old;
}

// Visits this system first, then the systems on descendant objects, depth first. Other systems on
// this same object are not visited. The walk is a std::function because the lambda has to call
// itself.
template <class F>
void ParticleSystem::forEach(bool withChildren, F&& fn) {
    fn(*this);
    if (!withChildren) return;
    std::function<void(Transform&)> walk = [&](Transform& t) {
        for (Transform* c : t.children()) {
            for (auto* ps : c->gameObject().getComponents<ParticleSystem>()) fn(*ps);
            walk(*c);
        }
    };
    walk(transform());
}

// Resets the clock and emission bookkeeping but leaves live particles alone; callers that want an
// empty start clear them first.
void ParticleSystem::restart() {
    time_ = 0;
    finished_ = false;
    stopActionDone_ = false;
    delayLeft_ = std::max(startDelay, 0.0f);
    rateCarry_ = 0;
    // One counter per burst. Bursts added while playing have no counter, so they stay silent until
    // the counters are rebuilt at the next loop or restart.
    burstCycles_.assign(emission.bursts.size(), 0);
    state_ = State::Playing;
}

// A paused system resumes where it was and a stopped one starts over. A non-looping system still
// counts as playing until its last particle is gone, so calling this before then changes nothing.
void ParticleSystem::play(bool withChildren) {
    forEach(withChildren, [](ParticleSystem& ps) {
        if (ps.state_ == State::Paused) ps.state_ = State::Playing;
        else if (ps.state_ == State::Stopped) ps.restart();
    });
}

// With StopEmitting the live particles keep moving and ageing, since advance() only skips paused
// systems. The stop action follows from a later advance(), once no particles are left.
void ParticleSystem::stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    forEach(withChildren, [behavior](ParticleSystem& ps) {
        ps.state_ = State::Stopped;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.particles_.clear();
    });
}

void ParticleSystem::pause(bool withChildren) {
    forEach(withChildren, [](ParticleSystem& ps) {
        if (ps.state_ == State::Playing) ps.state_ = State::Paused;
    });
}

void ParticleSystem::clear(bool withChildren) {
    forEach(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

bool ParticleSystem::isAlive(bool withChildren) const {
    bool alive = false;
    // forEach() is not const, hence the cast; the lambda only reads.
    const_cast<ParticleSystem*>(this)->forEach(withChildren, [&](ParticleSystem& ps) {
        alive = alive || ps.state_ == State::Playing || !ps.particles_.empty();
    });
    return alive;
}

// Steps through the time in slices of at most 1/60 s, so motion, collisions and bursts come out
// much as in normal play. simulationSpeed is not applied here.
void ParticleSystem::simulate(float t, bool withChildren, bool restartFirst) {
    forEach(withChildren, [&](ParticleSystem& ps) {
        if (restartFirst) {
            ps.particles_.clear();
            ps.restart();
        }
        const float step = 1.0f / 60.0f;
        // For t = 0.04 this makes two full steps and one of about 0.0067. The 1e-7 threshold stops
        // rounding residue from causing an extra, meaningless step.
        for (float left = std::max(t, 0.0f); left > 1e-7f; left -= step) ps.advance(std::min(step, left));
    });
}

// Uses only the position and rotation of the transform, so its scale does not affect the
// particles.
Matrix4x4 ParticleSystem::simulationToWorld() const {
    if (simulationSpace == ParticleSystemSimulationSpace::World) return Matrix4x4(1);
    return glm::translate(Matrix4x4(1), transform().position()) * glm::mat4_cast(transform().rotation());
}

// Picks a start point and direction in the emitter's own frame, then converts them to simulation
// space. With the shape disabled, particles leave the emitter's origin along math::forward.
void ParticleSystem::emitOne() {
    Vector3 pos(0), dir = math::forward;
    if (shape.enabled) {
        switch (shape.shapeType) {
            case ParticleSystemShapeType::Cone: {
                Vector2 d = Random::insideUnitCircle();
                float f = glm::length(d);
                float phi = std::atan2(d.y, d.x);
                // The tilt grows with the distance from the axis: at angle 25, a particle halfway
                // out (f = 0.5) leans 12.5 degrees and one at the rim the full 25. Angle 0 gives a
                // parallel beam.
                float tilt = math::clamp(shape.angle, 0.0f, 90.0f) * math::Deg2Rad * f;
                pos = Vector3(std::cos(phi), std::sin(phi), 0) * shape.radius * f;
                dir = Vector3(std::cos(phi) * std::sin(tilt), std::sin(phi) * std::sin(tilt), std::cos(tilt));
                break;
            }
            case ParticleSystemShapeType::Sphere:
            case ParticleSystemShapeType::Hemisphere: {
                dir = Random::onUnitSphere();
                // Mirroring the lower half keeps the directions evenly spread without drawing
                // again.
                if (shape.shapeType == ParticleSystemShapeType::Hemisphere && dir.z < 0) dir.z = -dir.z;
                // Scaling by a plain random fraction puts particles closer together near the
                // centre. They fly outward, along the line from the centre.
                pos = dir * shape.radius * Random::value();
                break;
            }
            // boxSize holds full edge lengths, so 2 spans -1..1. The direction stays
            // math::forward.
            case ParticleSystemShapeType::Box:
                pos = Vector3(Random::range(-0.5f, 0.5f), Random::range(-0.5f, 0.5f), Random::range(-0.5f, 0.5f)) *
                      shape.boxSize;
                break;
        }
    }
    Particle p;
    // The lower bound keeps the lifetime above zero, as drawing divides the age by it.
    p.lifetime = std::max(pick(startLifetime, startLifetimeMax), 1e-4f);
    float speed = pick(startSpeed, startSpeedMax);
    p.size = std::max(pick(startSize, startSizeMax), 0.0f);
    p.rotation = pick(startRotation, startRotationMax);
    p.color = startColors.empty() ? startColor : startColors[static_cast<std::size_t>(Random::range(0, static_cast<int>(startColors.size())))];
    if (simulationSpace == ParticleSystemSimulationSpace::World) {
        // The emitter's pose is applied once, at birth, so world-space particles stay behind when
        // the emitter moves. simulationToWorld() would not do here, as it is the identity in world
        // space. The w of 0 below rotates the velocity without shifting it.
        Matrix4x4 emitter = glm::translate(Matrix4x4(1), transform().position()) * glm::mat4_cast(transform().rotation());
        p.position = Vector3(emitter * Vector4(pos, 1));
        p.velocity = Vector3(emitter * Vector4(dir * speed, 0));
    } else {
        p.position = pos;
        p.velocity = dir * speed;
    }
    particles_.push_back(p);
}

namespace {
// `v` within [lo, hi]; NaN counts as `lo`.
float within(float v, float lo, float hi) { return v >= lo ? std::min(v, hi) : lo; }
int within(int v, int lo, int hi) { return std::clamp(v, lo, hi); }
}  // namespace

// Particles over the cap are dropped, not queued: with maxParticles 1000 and 990 alive, emit(30)
// adds 10. A negative count adds none.
void ParticleSystem::emit(int count) {
    const int cap = within(maxParticles, 0, ParticleLimits::maxParticles);
    for (int i = 0; i < count && particleCount() < cap; ++i) emitOne();
}

// Must run right after the particles have moved by velocity * dt, because it works out each step's
// start from that. Hits are resolved in world space and written back to simulation space.
void ParticleSystem::collide(float dt, const Matrix4x4& toWorld, const Matrix4x4& toLocal) {
    if (!collision.enabled || !raycaster()) return;
    std::vector<Ref<GameObject>> hitObjects;
    for (Particle& p : particles_) {
        Vector3 endLocal = p.position;
        Vector3 startLocal = p.position - p.velocity * dt;
        Vector3 a = Vector3(toWorld * Vector4(startLocal, 1)), b = Vector3(toWorld * Vector4(endLocal, 1));
        Vector3 seg = b - a;
        float len = glm::length(seg);
        // A particle that has hardly moved has no usable direction, and dividing by its length
        // would break the ray.
        if (len < 1e-6f) continue;
        float radius = std::max(p.size * 0.5f * collision.radiusScale, 0.0f);
        ParticleRayHit hit;
        // The ray reaches one radius past the centre's end point, so a particle hits when its edge
        // arrives, not its centre.
        if (!raycaster()({a, seg / len}, len + radius, collision.collidesWith, hit)) continue;
        Vector3 n = math::normalized(hit.normal);
        Vector3 v = Vector3(toWorld * Vector4(p.velocity, 0));
        Vector3 vn = n * glm::dot(v, n);
        // Keeps the part along the surface and reverses the normal part. With v = (3, -4, 0), n =
        // (0, 1, 0), bounce 0.5 and dampen 0.1, vn is (0, -4, 0) and the result is (3, 2, 0) * 0.9
        // = (2.7, 1.8, 0).
        v = (v - vn - vn * std::max(collision.bounce, 0.0f)) * math::clamp01(1.0f - collision.dampen);
        // The minimum offset keeps even a zero-size particle off the surface, so its next ray does
        // not start on it.
        Vector3 placed = hit.point + n * std::max(radius, 1e-3f);
        p.position = Vector3(toLocal * Vector4(placed, 1));
        p.velocity = Vector3(toLocal * Vector4(v, 0));
        // The loss is taken as extra age: lifetime 5 with a loss of 0.2 adds one second, and a
        // loss of 1 removes the particle below.
        p.age += p.lifetime * math::clamp01(collision.lifetimeLoss);
        if (collision.sendCollisionMessages && hit.object) {
            Ref<GameObject> r(hit.object);
            // An object is reported once per step, however many particles hit it.
            if (std::find(hitObjects.begin(), hitObjects.end(), r) == hitObjects.end()) hitObjects.push_back(r);
        }
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    // Messages go out only after the particle loop, since a handler may emit or clear particles
    // and so invalidate the iteration. It may also destroy objects, so the references are tested
    // before each send.
    Ref<GameObject> self(&gameObject());
    for (auto& other : hitObjects) {
        if (!self || !other) break;
        self->trySendMessage("onParticleCollision", MessageArg(static_cast<Object*>(other.get())));
    }
}

// New particles are emitted after the movement, so they are first aged and moved in the next step.
// A paused system or a zero step does nothing at all, not even the stop action.
void ParticleSystem::advance(float dt) {
    if (state_ == State::Paused || dt <= 0) return;
    Matrix4x4 toWorld = simulationToWorld();
    Matrix4x4 toLocal = glm::inverse(toWorld);
    Vector3 g = ProjectSettings::current().gravity * gravityModifier;
    // Gravity is a world direction; rotating it into simulation space makes particles of a tilted
    // local emitter still fall along world gravity.
    Vector3 gSim = Vector3(toLocal * Vector4(g, 0));
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity is updated before position, and collide() relies on that order when it steps
        // back by velocity * dt.
        p.velocity += gSim * dt;
        p.position += p.velocity * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    collide(dt, toWorld, toLocal);
    // A collision message handler may have destroyed this system, so its state must not be used
    // after that.
    if (!alive()) return;

    if (state_ == State::Playing && !finished_) {
        float e = dt;
        if (delayLeft_ > 0) {
            delayLeft_ -= dt;
            // Only the time left after the delay counts: with 0.010 s of delay left and a 0.016 s
            // step, e is 0.006.
            e = delayLeft_ < 0 ? -delayLeft_ : 0;
            if (delayLeft_ < 0) delayLeft_ = 0;
        }
        if (e > 0) {
            const float dur = std::max(duration, 1e-3f);
            time_ += e;
            // Fires the burst cycles that are due and not yet fired, catching up when a step spans
            // several. With time 0.5, interval 0.1 and 3 cycles, a step from 0.45 to 0.65 fires
            // the ones due at 0.5 and 0.6.
            auto fireBursts = [&] {
                for (std::size_t i = 0; i < emission.bursts.size() && i < burstCycles_.size(); ++i) {
                    const ParticleBurst& b = emission.bursts[i];
                    // Fields set from code skip the scene-file checks, so the limits are applied
                    // again here.
                    const int cycles = within(b.cycles, 1, ParticleLimits::maxBurstCycles);
                    const int count = within(b.count, 0, ParticleLimits::maxParticles);
                    const int maxCount = within(b.maxCount, -1, ParticleLimits::maxParticles);
                    const float interval = within(b.interval, 0.0f, 1e6f);
                    while (burstCycles_[i] < cycles && time_ >= b.time + burstCycles_[i] * interval) {
                        // The integer range excludes its upper end, hence the + 1 to make maxCount
                        // reachable.
                        emit(maxCount > count ? Random::range(count, maxCount + 1) : count);
                        ++burstCycles_[i];
                    }
                }
            };
            if (emission.enabled) {
                // Carries fractions of a particle between steps: a rate of 10 at 60 steps a second
                // adds about 0.167 each time, so one particle appears every sixth step.
                rateCarry_ += static_cast<double>(within(emission.rateOverTime, 0.0f, ParticleLimits::maxRateOverTime)) * e;
                // Bounds the sum so that a long step cannot overflow the conversion to int.
                rateCarry_ = std::min(rateCarry_, static_cast<double>(ParticleLimits::maxParticles));
                // The small bias lets a sum that rounding left just under a whole number count as
                // whole; the max below then keeps the carry from going negative.
                int n = static_cast<int>(std::floor(rateCarry_ + 1e-6));
                rateCarry_ = std::max(0.0, rateCarry_ - n);
                emit(n);
                fireBursts();
            }
            if (time_ >= dur) {
                if (looping) {
                    // Keeps the overshoot, so loops do not drift: 5.01 with a duration of 5
                    // becomes 0.01. Bursts due by then are fired at once, not a step late.
                    time_ = std::fmod(time_, dur);
                    burstCycles_.assign(emission.bursts.size(), 0);
                    if (emission.enabled) fireBursts();
                } else {
                    time_ = dur;
                    // Ends emission only; the state stays Playing until the last particle has
                    // expired.
                    finished_ = true;
                }
            }
        }
    }
    if ((state_ == State::Stopped || finished_) && particles_.empty() && !stopActionDone_) {
        if (state_ == State::Playing) state_ = State::Stopped;
        if (state_ == State::Stopped) {
            // Set before the action runs, so that it happens once per run; restart() clears it.
            stopActionDone_ = true;
            if (stopAction == ParticleSystemStopAction::Disable) gameObject().setActive(false);
            else if (stopAction == ParticleSystemStopAction::Destroy) destroy(&gameObject());
        }
    }
}

void ParticleSystem::onEnable() {
    Renderer::onEnable();
    if (playOnAwake) {
        particles_.clear();
        // Forcing Stopped makes play() restart the system, where a paused one would only resume.
        // Children are left out, since they have their own onEnable().
        state_ = State::Stopped;
        play(false);
    }
}

void ParticleSystem::update() {
    float dt = (useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()) *
               within(simulationSpeed, 0.0f, ParticleLimits::maxSimulationSpeed);
    advance(dt);
}

math::Bounds ParticleSystem::bounds() const {
    if (particles_.empty()) return Renderer::bounds();
    Matrix4x4 m = simulationToWorld();
    // Starts at the first particle, so the world origin is not pulled into the box.
    math::Bounds b(Vector3(m * Vector4(particles_[0].position, 1)), Vector3(0));
    for (auto& p : particles_) {
        Vector3 w = Vector3(m * Vector4(p.position, 1));
        b.encapsulate(math::Bounds(w, Vector3(p.size)));
    }
    return b;
}

// Builds one batch of world-space quads, four vertices and two triangles per particle, and
// recomputes it for each view because the quads face that camera.
void ParticleSystem::collect(DrawCollector& out, const CameraView& view) {
    if (particles_.empty()) return;
    Matrix4x4 m = simulationToWorld();
    struct Item {
        Vector3 world;
        // Points into particles_, which must not change while the items are in use.
        const Particle* p;
        float depth;
    };
    std::vector<Item> items;
    items.reserve(particles_.size());
    for (auto& p : particles_) {
        Vector3 w = Vector3(m * Vector4(p.position, 1));
        items.push_back({w, &p, glm::dot(w - view.position, view.forward)});
    }
    // Farthest first, so that nearer transparent particles blend over those behind them.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    std::vector<RenderVertex> verts;
    std::vector<std::uint32_t> tris;
    verts.reserve(items.size() * 4);
    tris.reserve(items.size() * 6);
    for (auto& it : items) {
        const Particle& p = *it.p;
        float t = p.lifetime > 0 ? math::clamp01(p.age / p.lifetime) : 1.0f;
        // Size 2 with endSizeScale 0.5 is 1.5 at half life, so half is 0.75.
        float half = math::lerpUnclamped(p.size, p.size * endSizeScale, t) * 0.5f;
        Color c = p.color;
        if (fadeOut) c.a *= 1 - t;
        float rad = p.rotation * math::Deg2Rad;
        // Turns the camera's axes by the particle's rotation: at 0 degrees r follows view.right,
        // at 90 degrees it follows view.up.
        Vector3 r = (view.right * std::cos(rad) + view.up * std::sin(rad)) * half;
        Vector3 u = (view.up * std::cos(rad) - view.right * std::sin(rad)) * half;
        auto base = static_cast<std::uint32_t>(verts.size());
        Vector3 n = -view.forward;
        verts.push_back({it.world - r - u, n, {0, 0}, c});
        verts.push_back({it.world - r + u, n, {0, 1}, c});
        verts.push_back({it.world + r + u, n, {1, 1}, c});
        verts.push_back({it.world + r - u, n, {1, 0}, c});
        tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    auto mat = sharedMaterial();
    out.addGeometry(verts, tris, mat ? mat : defaultParticleMaterial(), sortingOrder);
}

// Scene-file codecs of the modules: objects whose keys are the module's fields.
void FieldCodec<ParticleBurst>::read(const nlohmann::json& j, ParticleBurst& v, LoadContext& ctx) {
    using render_detail::readKey;
    render_detail::checkKeys(j, {"time", "count", "maxCount", "cycles", "interval"}, ctx);
    readKey(j, "time", v.time, ctx);
    readKey(j, "count", v.count, ctx);
    readKey(j, "maxCount", v.maxCount, ctx);
    readKey(j, "cycles", v.cycles, ctx);
    readKey(j, "interval", v.interval, ctx);
    // Adds the key to the pointer only on failure, so the error names the exact field.
    auto check = [&](bool ok, const char* key, const std::string& range) {
        if (ok) return;
        ctx.pointer += std::string("/") + key;
        ctx.fail(range);
    };
    const int most = ParticleLimits::maxParticles;
    check(v.count >= 0 && v.count <= most, "count", "a count 0.." + std::to_string(most));
    check(v.maxCount >= -1 && v.maxCount <= most, "maxCount", "a count -1.." + std::to_string(most));
    check(v.cycles >= 1 && v.cycles <= ParticleLimits::maxBurstCycles, "cycles",
          "cycles 1.." + std::to_string(ParticleLimits::maxBurstCycles));
    check(v.interval >= 0, "interval", "an interval of 0 or more");
}

void FieldCodec<ParticleEmission>::read(const nlohmann::json& j, ParticleEmission& v, LoadContext& ctx) {
    using render_detail::readKey;
    render_detail::checkKeys(j, {"enabled", "rateOverTime", "bursts"}, ctx);
    readKey(j, "enabled", v.enabled, ctx);
    readKey(j, "rateOverTime", v.rateOverTime, ctx);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(v.rateOverTime >= 0 && v.rateOverTime <= ParticleLimits::maxRateOverTime)) {
        ctx.pointer += "/rateOverTime";
        ctx.fail("a rate 0.." + std::to_string(static_cast<int>(ParticleLimits::maxRateOverTime)) + " per second");
    }
    readKey(j, "bursts", v.bursts, ctx);
}

void FieldCodec<ParticleShape>::read(const nlohmann::json& j, ParticleShape& v, LoadContext& ctx) {
    using render_detail::readKey;
    render_detail::checkKeys(j, {"enabled", "shapeType", "angle", "radius", "boxSize"}, ctx);
    readKey(j, "enabled", v.enabled, ctx);
    if (j.contains("shapeType")) {
        // The pointer is put back afterwards, so errors in later fields are not reported under
        // shapeType.
        std::string base = ctx.pointer;
        ctx.pointer += "/shapeType";
        // The names must stay in the order of the enum, as the index is cast straight to it.
        int t = readEnum(j["shapeType"], {"Cone", "Sphere", "Hemisphere", "Box"}, ctx);
        if (t < 0 || t > 3) ctx.fail("a shape type 0..3, got " + std::to_string(t));
        v.shapeType = static_cast<ParticleSystemShapeType>(t);
        ctx.pointer = base;
    }
    readKey(j, "angle", v.angle, ctx);
    readKey(j, "radius", v.radius, ctx);
    readKey(j, "boxSize", v.boxSize, ctx);
}

// No ranges are checked here; collide() limits bounce, dampen, lifetimeLoss and the radius when it
// uses them.
void FieldCodec<ParticleCollision>::read(const nlohmann::json& j, ParticleCollision& v, LoadContext& ctx) {
    using render_detail::readKey;
    render_detail::checkKeys(
        j, {"enabled", "sendCollisionMessages", "collidesWith", "bounce", "dampen", "lifetimeLoss", "radiusScale"}, ctx);
    readKey(j, "enabled", v.enabled, ctx);
    readKey(j, "sendCollisionMessages", v.sendCollisionMessages, ctx);
    readKey(j, "collidesWith", v.collidesWith, ctx);
    readKey(j, "bounce", v.bounce, ctx);
    readKey(j, "dampen", v.dampen, ctx);
    readKey(j, "lifetimeLoss", v.lifetimeLoss, ctx);
    readKey(j, "radiusScale", v.radiusScale, ctx);
}

void registerParticleSystemTypes() {
    installParticlePhysics();

    using PS = ParticleSystem;
    // Enum names below are listed in the order of their enums. The play and stop methods are bound
    // through playAll and stopAll because a member pointer does not carry default arguments.
    registerType<PS>("ParticleSystem")
        .base<Renderer>()
        .field("duration", &PS::duration)
        .field("looping", &PS::looping)
        .field("playOnAwake", &PS::playOnAwake)
        .field("startDelay", &PS::startDelay)
        .field("startLifetime", &PS::startLifetime)
        .field("startLifetimeMax", &PS::startLifetimeMax)
        .field("startSpeed", &PS::startSpeed)
        .field("startSpeedMax", &PS::startSpeedMax)
        .field("startSize", &PS::startSize)
        .field("startSizeMax", &PS::startSizeMax)
        .field("startRotation", &PS::startRotation)
        .field("startRotationMax", &PS::startRotationMax)
        .field("startColor", &PS::startColor)
        .field("startColors", &PS::startColors)
        .field("gravityModifier", &PS::gravityModifier)
        .enumField("simulationSpace", &PS::simulationSpace, {"Local", "World"})
        .field("simulationSpeed", &PS::simulationSpeed)
        .field("useUnscaledTime", &PS::useUnscaledTime)
        .field("maxParticles", &PS::maxParticles)
        .enumField("stopAction", &PS::stopAction, {"None", "Disable", "Destroy"})
        .field("fadeOut", &PS::fadeOut)
        .field("endSizeScale", &PS::endSizeScale)
        .field("emission", &PS::emission)
        .field("shape", &PS::shape)
        .field("collision", &PS::collision)
        .method("play", &PS::playAll)
        .method("stop", &PS::stopAll)
        .method("emit", &PS::emit);
}

}  // namespace engine
