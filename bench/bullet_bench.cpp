// The tower world of physics_bench.cpp built in plain Bullet, with the settings the engine gives it
// (one box in a compound per body, friction 0.6, sleeping thresholds 0.1 after 0.4 s, 10 solver
// iterations, angular damping 0.05 per second): the reference for the wrapper's cost at rest and awake.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {

// The world keeps pointers to the dispatcher, broadphase, solver and configuration, so these are
// declared before it and outlive it. start[i] is the initial pose of bodies[i].
struct PlainTower {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet takes half extents: the ground is 40 x 1 x 40, and its centre at y = -0.5 puts the
    // top at y = 0. A piece is 1 x 0.5 x 1.
    btBoxShape groundShape{btVector3(20, 0.5f, 20)};
    btCollisionObject ground;
    btBoxShape pieceShape{btVector3(0.5f, 0.25f, 0.5f)};
    std::vector<std::unique_ptr<btCompoundShape>> compounds;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btTransform> start;

    explicit PlainTower(bool toppling) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 10;
        // Bounding boxes are then refreshed for active bodies only, which is why reset updates
        // each one by hand.
        world.setForceUpdateAllAabbs(false);
        // A global of Bullet, so it applies to every world in the process, not just this one.
        gDeactivationTime = 0.4f;
        groundShape.setMargin(0.04f);
        pieceShape.setMargin(0.04f);
        ground.setCollisionShape(&groundShape);
        ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        ground.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        ground.setFriction(0.6f);
        world.addCollisionObject(&ground);
        float base = toppling ? 1.0f : 0.0f;
        for (int layer = 0; layer < 10; ++layer)
            for (int col = 0; col < 3; ++col) {
                // Toppling layers are pushed 0.1 back and forth in turn, and the whole tower
                // starts 1 above the ground, so it drops onto it unevenly.
                float shift = toppling ? (layer % 2 ? 0.1f : -0.1f) : 0.0f;
                // Columns stand at x = -1.02, 0 and 1.02, which leaves gaps of 0.02 between pieces
                // 1 wide. Layer centres are 0.5 apart, one piece height: standing, they run from y
                // = 0.25 to 4.75.
                btVector3 p(col * 1.02f - 1.02f, base + 0.25f + layer * 0.5f, shift);
                auto compound = std::make_unique<btCompoundShape>(false, 1);
                compound->addChildShape(btTransform::getIdentity(), &pieceShape);
                btVector3 inertia;
                pieceShape.calculateLocalInertia(1, inertia);
                // There is no motion state, so the pose is set on the body itself, before it joins
                // the world and gets its bounding box.
                btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound.get(), inertia);
                info.m_friction = 0.6f;
                auto body = std::make_unique<btRigidBody>(info);
                body->setSleepingThresholds(0.1f, 0.1f);
                // Bullet turns this gyroscopic term on by default; here it is cleared.
                body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
                btTransform t(btQuaternion::getIdentity(), p);
                body->setWorldTransform(t);
                world.addRigidBody(body.get());
                start.push_back(t);
                compounds.push_back(std::move(compound));
                bodies.push_back(std::move(body));
            }
    }
    ~PlainTower() {
        // The world holds raw pointers, so everything is taken out of it before the members that
        // own the bodies are destroyed.
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeCollisionObject(&ground);
    }
    // Puts the tower back without rebuilding it, so the world, its bodies and their shapes are
    // reused between iterations.
    void reset() {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            btRigidBody& b = *bodies[i];
            b.setWorldTransform(start[i]);
            // Bullet keeps this pose separately, and setWorldTransform does not touch it.
            b.setInterpolationWorldTransform(start[i]);
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
            // Wakes a body that fell asleep in the previous run and zeroes its sleep timer.
            b.activate(true);
            world.updateSingleAabb(&b);
        }
    }
    // The engine's own per-step work on bodies: angular damping, then the step.
    void step(float dt) {
        for (auto& b : bodies) {
            if (!b->isActive()) continue;
            // At dt = 0.02 the factor is 1 / 1.001, about 0.999 per step.
            b->setAngularVelocity(b->getAngularVelocity() * (1.0f / (1.0f + 0.05f * dt)));
        }
        // Zero substeps selects Bullet's variable step: one step of exactly dt, with no leftover
        // time carried over.
        world.stepSimulation(dt, 0, dt);
    }
};

void BM_PlainBullet300Steps30Bodies(benchmark::State& state) {
    bool toppling = state.range(0) != 0;
    PlainTower t(toppling);
    double awake = 0, steps = 0;
    for (auto _ : state) {
        t.reset();
        for (int i = 0; i < 300; ++i) {
            t.step(0.02f);
            // Counts body-steps spent awake. Divided by steps times bodies this gives a share from
            // 0 to 1: 30 bodies awake for 150 of 300 steps make 0.5.
            for (auto& b : t.bodies) awake += b->isActive() ? 1 : 0;
            ++steps;
        }
    }
    state.counters["awake_share"] = awake / (steps * static_cast<double>(t.bodies.size()));
    state.SetLabel(std::string("ms per frame: 300 plain steps of 30 bodies, ") +
                   (toppling ? "toppling tower" : "standing tower"));
}
BENCHMARK(BM_PlainBullet300Steps30Bodies)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same 300 steps in a world made anew each frame (new bodies, no contact history), as a fresh copy
// of the tower starts.
void BM_PlainBulletFresh300Steps30Bodies(benchmark::State& state) {
    bool toppling = state.range(0) != 0;
    double awake = 0, steps = 0;
    for (auto _ : state) {
        // Built and destroyed inside the timed loop, so both are part of the result.
        PlainTower t(toppling);
        for (int i = 0; i < 300; ++i) {
            t.step(0.02f);
            for (auto& b : t.bodies) awake += b->isActive() ? 1 : 0;
            ++steps;
        }
    }
    // The tower is local to the loop and gone by now, hence the literal 30: 10 layers of 3 pieces.
    state.counters["awake_share"] = awake / (steps * 30);
    state.SetLabel(std::string("ms per frame: new world + 300 plain steps of 30 bodies, ") +
                   (toppling ? "toppling tower" : "standing tower"));
}
BENCHMARK(BM_PlainBulletFresh300Steps30Bodies)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
