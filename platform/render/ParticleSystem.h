#pragma once
// A particle system: emits camera-facing particles over time and in bursts from a shape, moves them with
// gravity, and can collide them with physics colliders, sending "onParticleCollision" (the other object)
// to the components of its own object. Draws with its first material (default: soft round particles).
#include <functional>
#include <vector>

#include "platform/core/FieldCodec.h"
#include "platform/render/Renderer.h"

namespace engine {

class GameObject;

enum class ParticleSystemSimulationSpace { Local, World };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };
enum class ParticleSystemStopAction { None, Disable, Destroy };
enum class ParticleSystemShapeType { Cone, Sphere, Hemisphere, Box };

// Limits on the counts and rates a particle system uses: fields beyond them are capped (burst and rate
// values beyond them are refused in scene files), so no value overflows, stalls a frame or fills memory.
struct ParticleLimits {
    static constexpr int maxParticles = 100000;   // alive at once
    static constexpr int maxBurstCycles = 10000;
    static constexpr float maxRateOverTime = 100000;  // particles per second
    static constexpr float maxSimulationSpeed = 100;
};

struct ParticleBurst {
    float time = 0;
    int count = 30;
    int maxCount = -1;  // above count: a random count in [count, maxCount]
    int cycles = 1;
    float interval = 0.01f;
};

struct ParticleEmission {
    bool enabled = true;
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
};

struct ParticleShape {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float angle = 25.0f;  // cone half angle, degrees
    float radius = 1.0f;
    Vector3 boxSize{1, 1, 1};
};

struct ParticleCollision {
    bool enabled = false;
    bool sendCollisionMessages = false;
    std::uint32_t collidesWith = 0xFFFFFFFFu;
    float bounce = 1.0f;         // kept fraction of the speed along the normal
    float dampen = 0.0f;         // fraction of the speed lost on a hit
    float lifetimeLoss = 0.0f;   // fraction of the start lifetime lost on a hit
    float radiusScale = 1.0f;    // particle radius = size / 2 * radiusScale
};

struct Particle {
    Vector3 position{0};  // in the simulation space
    Vector3 velocity{0};
    float age = 0;
    float lifetime = 1;
    float size = 1;
    float rotation = 0;  // degrees
    Color color = Color::white();
};

// What a collision query found.
struct ParticleRayHit {
    Vector3 point{0};
    Vector3 normal{0, 1, 0};
    float distance = 0;
    GameObject* object = nullptr;
};

class ParticleSystem : public Renderer {
public:
    // Main settings.
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0.0f;
    float startLifetime = 5.0f;
    float startLifetimeMax = -1.0f;  // above startLifetime: random in between (same for the other maxima)
    float startSpeed = 5.0f;
    float startSpeedMax = -1.0f;
    float startSize = 1.0f;
    float startSizeMax = -1.0f;
    float startRotation = 0.0f;
    float startRotationMax = -1.0f;
    Color startColor = Color::white();
    // When not empty, each particle takes one of these at random instead of startColor.
    std::vector<Color> startColors;
    float gravityModifier = 0.0f;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    float simulationSpeed = 1.0f;
    bool useUnscaledTime = false;
    int maxParticles = 1000;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
    // Over each particle's life: alpha goes to 0 when fadeOut, size goes to startSize * endSizeScale.
    bool fadeOut = false;
    float endSizeScale = 1.0f;

    ParticleEmission emission;
    ParticleShape shape;
    ParticleCollision collision;

    void play(bool withChildren = true);
    void stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void pause(bool withChildren = true);
    // play() and stop() with their children, for event bindings.
    void playAll() { play(true); }
    void stopAll() { stop(true); }
    void clear(bool withChildren = true);
    // Emits `count` particles now (capped by maxParticles), playing or not.
    void emit(int count);
    // Advances by `t` seconds as if that much time had passed.
    void simulate(float t, bool withChildren = true, bool restart = true);

    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }
    bool isStopped() const { return state_ == State::Stopped; }
    bool isEmitting() const { return state_ == State::Playing && !finished_; }
    // Still playing or with live particles (and so on for the children).
    bool isAlive(bool withChildren = true) const;
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Seconds into the current cycle.
    float time() const { return time_; }

    // The collision query particles use (the physics module installs a ray cast).
    using Raycaster = std::function<bool(const math::Ray& ray, float maxDistance, std::uint32_t mask, ParticleRayHit&)>;
    // Returns the one it replaces.
    static Raycaster setRaycaster(Raycaster r);

    void onEnable() override;
    void update() override;
    math::Bounds bounds() const override;
    void collect(DrawCollector& out, const CameraView& view) override;

private:
    enum class State { Stopped, Playing, Paused };
    template <class F>
    void forEach(bool withChildren, F&& fn);
    void advance(float dt);
    void emitOne();
    void collide(float dt, const Matrix4x4& toWorld, const Matrix4x4& toLocal);
    void restart();
    Matrix4x4 simulationToWorld() const;

    State state_ = State::Stopped;
    bool finished_ = false;  // a non-looping cycle has ended
    bool stopActionDone_ = false;
    float time_ = 0;
    float delayLeft_ = 0;
    double rateCarry_ = 0;
    std::vector<int> burstCycles_;
    std::vector<Particle> particles_;
};

// Points particle collisions at the physics world's ray cast (called when the render types register).
void installParticlePhysics();

template <>
struct FieldCodec<ParticleBurst> {
    static void read(const nlohmann::json& j, ParticleBurst& v, LoadContext& ctx);
    static void copy(const ParticleBurst& s, ParticleBurst& d, CloneContext&) { d = s; }
};
template <>
struct FieldCodec<ParticleEmission> {
    static void read(const nlohmann::json& j, ParticleEmission& v, LoadContext& ctx);
    static void copy(const ParticleEmission& s, ParticleEmission& d, CloneContext&) { d = s; }
};
template <>
struct FieldCodec<ParticleShape> {
    static void read(const nlohmann::json& j, ParticleShape& v, LoadContext& ctx);
    static void copy(const ParticleShape& s, ParticleShape& d, CloneContext&) { d = s; }
};
template <>
struct FieldCodec<ParticleCollision> {
    static void read(const nlohmann::json& j, ParticleCollision& v, LoadContext& ctx);
    static void copy(const ParticleCollision& s, ParticleCollision& d, CloneContext&) { d = s; }
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerParticleSystemTypes();

}  // namespace engine
