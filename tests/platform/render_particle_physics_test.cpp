/*
 * Runs a particle system against a real BoxCollider and checks that the collider's object reaches
 * the emitter's components by message. The listener type is registered first so that the message
 * can find its method by name; then a downward hose fires one burst onto the floor. Without the
 * physics header the test is skipped.
 */
#include <gtest/gtest.h>

#include "platform/core/TypeRegistry.h"
#include "platform/render/ParticleSystem.h"
#include "platform/testing/Harness.h"

#if __has_include("platform/physics/Collider.h")
#include "platform/physics/Collider.h"
#define HAVE_PHYSICS 1
#endif

using namespace engine;

namespace {

// Counts the collision messages its object receives.
class SplashCounter : public Behaviour {
public:
    // Names are stored as copies, so they stay valid whatever happens to the objects.
    std::vector<std::string> hitNames;
    void onParticleCollision(GameObject& other) { hitNames.push_back(other.name()); }
};

}  // namespace

// Particles that fall onto a real box collider send its object to the emitter's components.
TEST(ParticlePhysicsCollision, FallingParticlesReportTheFloor) {
#ifndef HAVE_PHYSICS
    GTEST_SKIP() << "no physics module in this build";
#else
    // The type is registered once per process, even when the test is repeated.
    static bool registered = false;
    if (!registered) {
        registered = true;
        registerType<SplashCounter>("SplashCounterTest").method("onParticleCollision", &SplashCounter::onParticleCollision);
    }
    engine::testing::Harness h;
    GameObject* floor = h.scene().createObject("floor");
    // The box is 1 high, so its top lies at y = 0.
    floor->transform().setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->size = {20, 1, 20};

    GameObject* hose = h.scene().createObject("hose");
    hose->transform().setPosition({0, 2, 0});
    hose->transform().setEulerAngles({90, 0, 0});  // pointing down
    auto* counter = hose->addComponent<SplashCounter>();
    auto* ps = hose->addComponent<ParticleSystem>();
    ps->shape.enabled = false;
    ps->startSpeed = 8;
    ps->startLifetime = 5;
    ps->startSize = 0.1f;
    ps->emission.rateOverTime = 0;
    ps->emission.bursts = {{0, 5}};
    ps->collision.enabled = true;
    ps->collision.sendCollisionMessages = true;
    ps->collision.bounce = 0;
    ps->stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
    ps->play(false);
    // At speed 8 the 2 units down take about 0.25 s, or 15 frames; 30 leave room for the hit.
    h.step(30);
    ASSERT_FALSE(counter->hitNames.empty());
    EXPECT_EQ(counter->hitNames.front(), "floor");
    ASSERT_EQ(ps->particleCount(), 5);
    for (auto& p : ps->particles()) {
        Vector3 world = hose->transform().position() + hose->transform().rotation() * p.position;
        EXPECT_GT(world.y, -0.01f);
    }
#endif
}
