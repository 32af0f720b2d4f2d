/*
 * Checks how many particles a system holds, how it plays and stops, and how it collides, by
 * stepping the harness at 60 frames per second. Most tests set the fields, then call stop with
 * StopEmittingAndClear and play, so that the cycle starts from zero with the new values. Counts
 * then follow from rate, bursts and frames. The collision test replaces the process-wide ray
 * caster with a flat floor and has to put the old one back. The scene test reads the same modules
 * from a file.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/ParticleSystem.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// The long lifetime keeps particles from expiring during a test, so the count equals the number
// emitted. Speed 0 keeps them where they start. The emission rate stays at its default.
ParticleSystem* makeSystem(engine::testing::Harness& h, const char* name = "fx", Transform* parent = nullptr) {
    GameObject* g = h.scene().createObject(name, parent);
    auto* ps = g->addComponent<ParticleSystem>();
    ps->startLifetime = 100;
    ps->startSpeed = 0;
    return ps;
}

// Receives the collision message on the emitting object.
class ParticleHits : public Behaviour {
public:
    // Raw pointers, to be compared only while the objects they point to are alive.
    std::vector<GameObject*> hits;
    void onParticleCollision(GameObject& other) { hits.push_back(&other); }
};

// Gives the collision message its method by name. The flag keeps the type from being registered
// twice when the test is repeated in one process.
void registerParticleHits() {
    static bool done = false;
    if (done) return;
    done = true;
    registerType<ParticleHits>("ParticleHitsTest").method("onParticleCollision", &ParticleHits::onParticleCollision);
}

}  // namespace

TEST(ParticleEmission, RateOverTimeBurstsAndTheCap) {
    engine::testing::Harness h;
    // A burst is written as time, count, maximum count, cycles and interval. A maximum of -1
    // leaves the count fixed, so {0, 4, -1, 3, 0.1} gives 3 * 4 = 12. The burst at 0.5 s is due at
    // frame 30: after 20 frames nothing is out, after 31 it has fired.
    struct Case {
        const char* name;
        float rate;
        std::vector<ParticleBurst> bursts;
        int maxParticles;
        int frames;
        int expect;
    } cases[] = {
        {"10 per second for one second", 10, {}, 1000, 60, 10},
        {"10 per second for half a second", 10, {}, 1000, 30, 5},
        {"a burst of 30 at the start", 0, {{0, 30}}, 1000, 1, 30},
        {"a burst later on has not fired yet", 0, {{0.5f, 30}}, 1000, 20, 0},
        {"a burst later on, then fired", 0, {{0.5f, 30}}, 1000, 31, 30},
        {"three cycles of a burst", 0, {{0, 4, -1, 3, 0.1f}}, 1000, 30, 12},
        {"capped by maxParticles", 100, {{0, 30}}, 20, 60, 20},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* ps = makeSystem(h);
        ps->emission.rateOverTime = c.rate;
        ps->emission.bursts = c.bursts;
        ps->maxParticles = c.maxParticles;
        ps->stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
        ps->play(false);
        h.step(c.frames);
        EXPECT_EQ(ps->particleCount(), c.expect);
        // The cases share one harness, so the old system is removed before the next one is built.
        destroyImmediate(&ps->gameObject());
    }
}

TEST(ParticleEmission, ExtremeFieldsAreCapped) {
    engine::testing::Harness h;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The limits replace the written values. The huge rate counts as 100000 per second, so one
    // frame gives 100000 / 60 = 1666; the huge speed counts as 100, so a rate of 10 gives 10 * 100
    // / 60 = 16. A NaN rate and negative counts emit nothing.
    struct Case {
        const char* name;
        float rate, speed;
        ParticleBurst burst;
        int maxParticles;
        int expect;
    } cases[] = {
        {"a burst count at the int limit", 0, 1, {0, 2147483647, 2147483647, 1, 0}, 50, 50},
        {"two billion cycles with no interval", 0, 1, {0, 1, -1, 2147483647, 0}, 1000000000, ParticleLimits::maxBurstCycles},
        {"a huge rate", 3e38f, 1, {0, 0}, 1000000000, 100000 / 60},
        {"a NaN rate", nan, 1, {0, 0}, 100, 0},
        {"a huge simulation speed", 10, 3e38f, {0, 0}, 1000000000, 10 * 100 / 60},
        {"negative counts", 0, 1, {0, -5, -9, -3, -1}, -7, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* ps = makeSystem(h);
        ps->emission.rateOverTime = c.rate;
        ps->emission.bursts = {c.burst};
        ps->simulationSpeed = c.speed;
        ps->maxParticles = c.maxParticles;
        ps->stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
        ps->play(false);
        h.step(1);
        EXPECT_LE(ps->particleCount(), ParticleLimits::maxParticles);
        // One particle of slack, because the expected numbers above are cut off by integer
        // division.
        EXPECT_NEAR(ps->particleCount(), c.expect, 1);
        destroyImmediate(&ps->gameObject());
    }
    // In a scene file the same values are refused with the field named.
    const std::pair<const char*, const char*> files[] = {
        {R"({"bursts": [{"count": 2147483647}]})", "/bursts/0/count: expected a count 0..100000"},
        {R"({"bursts": [{"cycles": 2000000000}]})", "/bursts/0/cycles: expected cycles 1..10000"},
        {R"({"rateOverTime": 1e30})", "/rateOverTime: expected a rate 0..100000 per second"},
    };
    // An accepted value leaves err empty, so the search finds nothing and the check fails.
    for (auto& [text, expected] : files) {
        SCOPED_TRACE(text);
        LoadContext ctx;
        ctx.file = "fx.json";
        ParticleEmission e;
        std::string err;
        try {
            FieldCodec<ParticleEmission>::read(nlohmann::json::parse(text), e, ctx);
        } catch (const AssetError& ex) {
            err = ex.what();
        }
        EXPECT_NE(err.find(expected), std::string::npos) << err;
    }
}

TEST(ParticleEmission, RandomBurstCountsFollowTheSeed) {
    engine::testing::Harness h;
    auto countWithSeed = [&](std::uint32_t seed) {
        // Seeding comes before the system is built, so whatever it draws from the generator starts
        // at the same point in both runs of a seed.
        Random::initState(seed);
        auto* ps = makeSystem(h);
        ps->emission.rateOverTime = 0;
        // With a maximum above the count, the size of the burst is drawn between 10 and 50.
        ps->emission.bursts = {{0, 10, 50}};
        ps->stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
        ps->play(false);
        h.step(1);
        int n = ps->particleCount();
        destroyImmediate(&ps->gameObject());
        return n;
    };
    std::vector<int> counts;
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        int n = countWithSeed(seed);
        EXPECT_GE(n, 10);
        EXPECT_LE(n, 50);
        EXPECT_EQ(countWithSeed(seed), n) << "seed " << seed;
        counts.push_back(n);
    }
    // Five equal counts would mean that the range is ignored and the checks above passed on a
    // constant.
    EXPECT_NE(std::count(counts.begin(), counts.end(), counts[0]), 5) << "the count does not vary";
}

TEST(ParticlePlayback, PlayStopPauseWithChildren) {
    engine::testing::Harness h;
    auto* root = makeSystem(h, "root");
    auto* child = makeSystem(h, "child", &root->transform());
    // Both systems are put into a known stopped state, so that whatever plays later was started by
    // root.
    for (auto* ps : {root, child}) {
        ps->playOnAwake = false;
        ps->stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
    }
    EXPECT_FALSE(root->isPlaying());
    root->play();  // with children
    EXPECT_TRUE(root->isPlaying());
    EXPECT_TRUE(child->isPlaying());
    h.step(30);
    // The default rate is 10 per second, so half a second gives 5.
    EXPECT_EQ(child->particleCount(), 5);

    root->pause();
    int n = root->particleCount();
    // Age shows whether time passes for the particles. While paused it must match exactly; after
    // play() it must grow, which also shows that the old particles were kept.
    float age = root->particles().front().age;
    h.step(30);
    EXPECT_TRUE(root->isPaused());
    EXPECT_EQ(root->particleCount(), n);
    EXPECT_EQ(root->particles().front().age, age);
    root->play();  // resumes, keeps the particles
    h.step(1);
    EXPECT_GT(root->particles().front().age, age);

    // With false the call stays on this system and leaves the child running. No clear is asked
    // for, so the particles already out remain.
    root->stop(false);
    EXPECT_FALSE(root->isPlaying());
    EXPECT_TRUE(child->isPlaying());
    EXPECT_TRUE(root->isAlive(false));  // stopped emitting, particles live on
    h.step(30);
    // Still n although root ran one more frame after the pause: at 10 per second a new particle
    // needs six.
    EXPECT_EQ(root->particleCount(), n);
    root->stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(child->isPlaying());
    EXPECT_EQ(child->particleCount(), 0);
    EXPECT_FALSE(root->isAlive());

    // emit() works while stopped.
    root->emit(7);
    EXPECT_EQ(root->particleCount(), 7);
    root->clear();
    EXPECT_EQ(root->particleCount(), 0);
}

TEST(ParticlePlayback, PlayOnAwakeAndTheEndOfANonLoopingSystem) {
    engine::testing::Harness h;
    GameObject* g = h.scene().createObject("fx");
    // Inactive while the fields are set, so that activation starts the system with the final
    // values.
    g->setActive(false);
    auto* ps = g->addComponent<ParticleSystem>();
    ps->looping = false;
    ps->duration = 0.5f;
    ps->startLifetime = 0.25f;
    ps->emission.rateOverTime = 20;
    ps->stopAction = ParticleSystemStopAction::Destroy;
    EXPECT_FALSE(ps->isPlaying());
    g->setActive(true);  // plays on activation
    EXPECT_TRUE(ps->isPlaying());
    // 32 frames are 0.53 s, just past the duration of 0.5. Particles emitted shortly before the
    // end live until about 0.75 s, which keeps isPlaying() true after isEmitting() turns false.
    h.step(32);  // the cycle ends; the last particles still live
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_GT(ps->particleCount(), 0);
    // Taken while the object exists; it tests false once the object is destroyed, where the raw
    // pointer could not be asked.
    Ref<GameObject> ref(g);
    // Now at 52 frames, or 0.87 s, beyond the last possible particle.
    h.step(20);  // all gone: stopped, and the stop action destroys the object
    EXPECT_FALSE(ref);
}

TEST(ParticleCollision, HitsBounceAndSendTheOtherObject) {
    registerParticleHits();
    engine::testing::Harness h;
    GameObject* floor = h.scene().createObject("floor");
    // A floor plane at y = 0 stands in for the physics ray cast.
    auto physics = ParticleSystem::setRaycaster([floor](const math::Ray& r, float maxDist, std::uint32_t, ParticleRayHit& hit) {
        // Only rays going down from the floor or above can hit. This also keeps a zero direction.y
        // out of the division below.
        if (r.direction.y >= 0 || r.origin.y < 0) return false;
        // Solves origin.y + t * direction.y = 0: from height 1 straight down, t = 1. It equals the
        // distance as long as the direction has length 1.
        float t = -r.origin.y / r.direction.y;
        if (t > maxDist) return false;
        hit.point = r.getPoint(t);
        hit.normal = {0, 1, 0};
        hit.distance = t;
        hit.object = floor;
        return true;
    });
    auto* ps = makeSystem(h, "hose");
    auto* hits = ps->gameObject().addComponent<ParticleHits>();
    ps->transform().setPosition({0, 1, 0});
    ps->transform().setEulerAngles({90, 0, 0});  // pointing down
    ps->shape.enabled = false;
    ps->startSpeed = 6;
    ps->startSize = 0.1f;
    ps->emission.rateOverTime = 0;
    ps->emission.bursts = {{0, 3}};
    ps->collision.enabled = true;
    ps->collision.bounce = 0.5f;
    ps->stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
    ps->play(false);
    // At speed 6 a particle covers the 1 unit down in about 10 frames, so 15 frames include the
    // bounce.
    h.step(15);
    ASSERT_EQ(ps->particleCount(), 3);
    EXPECT_TRUE(hits->hits.empty()) << "messages are off";
    for (auto& p : ps->particles()) {
        // Local space of a system turned to point down: local +z is world -y.
        Vector3 world = ps->transform().position() + ps->transform().rotation() * p.position;
        EXPECT_GE(world.y, 0.0f);
    }

    ps->collision.sendCollisionMessages = true;
    ps->clear();
    // Stopping before play() starts a new cycle, and the burst at time 0 fires again.
    ps->stop(false);
    ps->play(false);
    h.step(15);
    ASSERT_FALSE(hits->hits.empty());
    EXPECT_EQ(hits->hits.front(), floor);
    // One message per object hit per frame, however many particles hit it.
    EXPECT_LE(hits->hits.size(), 3u);

    // A full lifetime loss kills particles on the hit.
    ps->collision.lifetimeLoss = 1;
    ps->clear();
    ps->stop(false);
    ps->play(false);
    h.step(15);
    EXPECT_EQ(ps->particleCount(), 0);
    // The lambda holds a pointer to this test's floor, so it must not stay installed for tests
    // that run later.
    ParticleSystem::setRaycaster(physics);
}

TEST(ParticleScene, ModulesLoadFromTheSceneFile) {
    engine::testing::Harness h;
    ASSERT_TRUE(h.load("tests/render_scene")) << h.loadError();
    auto* ps = h.component<ParticleSystem>("sparks");
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->emission.rateOverTime, 40);
    EXPECT_EQ(ps->shape.shapeType, ParticleSystemShapeType::Cone);
    EXPECT_EQ(ps->startColors.size(), 3u);
    EXPECT_TRUE(ps->isPlaying());
    h.step(60);
    // One second at the file's rate of 40, with one particle of slack.
    EXPECT_NEAR(ps->particleCount(), 40, 1);
}
