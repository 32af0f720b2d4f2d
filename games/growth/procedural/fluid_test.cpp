#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "games/growth/procedural/CpuFluidSolver.h"
#include "games/growth/procedural/FluidJelly.h"
#include "games/growth/procedural/FluitInjecter.h"
#include "games/growth/procedural/PlainFluidSolver.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/testing/Harness.h"

using namespace StableFluids;
using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

namespace {

bool allFinite(const std::vector<Color>& v) {
    for (const Color& c : v)
        if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a)) return false;
    return true;
}
bool allFinite(const std::vector<Vector2>& v) {
    for (const Vector2& c : v)
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
    return true;
}

// A step as the surface would build it, on a grid of `ny` rows.
FluidStep stepOf(int ny, float dt, float viscosity = 1e-6f) {
    FluidStep s = stepWeights(ny, dt, viscosity);
    s.dyeOrigin = Vector2(FluidJelly::kFarOffset);
    return s;
}
FluidStep injecting(int ny, float dt, Vector2 uv, Vector2 force, Color c) {
    FluidStep s = stepOf(ny, dt);
    s.forceOrigin = s.dyeOrigin = uv - Vector2(0.5f);
    s.forceVector = force;
    s.injectionColor = c;
    return s;
}

// Premultiplied dye centroid (x, y in texels) of one channel.
Vector2 centroid(const std::vector<Color>& dye, int w, float Color::*ch) {
    double sx = 0, sy = 0, s = 0;
    for (std::size_t k = 0; k < dye.size(); ++k) {
        double m = dye[k].*ch;
        sx += m * static_cast<double>(k % static_cast<std::size_t>(w));
        sy += m * static_cast<double>(k / static_cast<std::size_t>(w));
        s += m;
    }
    return s > 0 ? Vector2(static_cast<float>(sx / s), static_cast<float>(sy / s)) : Vector2(-1);
}

TEST(FluidGridSizes, Table) {
    struct Case {
        int resolution, w, h;
        int nx, ny, gx, gy;
    };
    const Case cases[] = {
        {512, 512, 512, 512, 512, 64, 64},
        {500, 512, 256, 504, 256, 63, 32},  // h = 250
        {3, 64, 64, 8, 8, 1, 1},            // raised to 8
        {8, 512, 16, 8, 8, 1, 1},           // h would be 0: one row, rounded up to 8
        {100, 0, 100, 104, 2048, 13, 256},  // width 0 counts as 1 (no division by zero); h capped
        {-5, -1, -1, 8, 8, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resolution << " " << c.w << "x" << c.h);
        FluidGrid g = FluidGrid::make(c.resolution, c.w, c.h);
        EXPECT_EQ(g.nx, c.nx);
        EXPECT_EQ(g.ny, c.ny);
        EXPECT_EQ(g.groupsX, c.gx);
        EXPECT_EQ(g.groupsY, c.gy);
        EXPECT_EQ(g.groupsX * 8, g.nx);
        EXPECT_EQ(g.groupsY * 8, g.ny);
    }
}

TEST(CpuFluid, StillFieldKeepsTheDyeExactly) {
    FluidGrid g = FluidGrid::make(32, 48, 40);
    CpuFluidSolver s(g, 1);
    std::vector<Color> dye(static_cast<std::size_t>(48 * 40));
    engine::Random::initState(5);
    for (Color& c : dye) c = Color(engine::Random::value(), engine::Random::value(), engine::Random::value(), 1);
    s.reset(&dye);
    for (int k = 0; k < 30; ++k) s.step(stepOf(g.ny, 1 / 60.0f));
    std::vector<Color> after;
    s.readDye(after);
    EXPECT_EQ(after, dye);
    std::vector<Vector2> v;
    s.readVelocity(v);
    for (const Vector2& x : v) ASSERT_EQ(x, Vector2(0));
}

TEST(CpuFluid, UniformFlowCarriesASpotByTheExpectedDistance) {
    // A 64 x 32 grid under a 128 x 64 dye: 0.5 grid heights per second to the right and 0.25 up.
    FluidGrid g = FluidGrid::make(64, 128, 64);
    ASSERT_EQ(g.ny, 32);
    CpuFluidSolver s(g, 1);
    std::vector<Color> dye(static_cast<std::size_t>(128 * 64), Color(0, 0, 0, 0));
    for (int y = 28; y < 36; ++y)
        for (int x = 40; x < 48; ++x) dye[static_cast<std::size_t>(y) * 128 + x] = Color(1, 0, 0, 1);
    s.reset(&dye);
    const Vector2 v(0.5f, 0.25f);
    s.setUniformVelocity(v);
    const Vector2 c0 = centroid(dye, 128, &Color::r);
    const float dt = 1 / 60.0f;
    const int steps = 60;
    for (int k = 0; k < steps; ++k) s.step(stepOf(g.ny, dt));
    std::vector<Vector2> vel;
    s.readVelocity(vel);
    for (const Vector2& x : vel) {
        ASSERT_NEAR(x.x, v.x, 1e-4f);
        ASSERT_NEAR(x.y, v.y, 1e-4f);
    }
    std::vector<Color> after;
    s.readDye(after);
    const Vector2 c1 = centroid(after, 128, &Color::r);
    // uv moves by v * t * (NY / NX, 1): texels by that times the dye size.
    const float t = dt * steps;
    EXPECT_NEAR(c1.x - c0.x, v.x * t * 32.0f / 64.0f * 128.0f, 0.5f);
    EXPECT_NEAR(c1.y - c0.y, v.y * t * 64.0f, 0.5f);
}

TEST(CpuFluid, ProjectionRemovesMostOfTheDivergence) {
    FluidGrid g = FluidGrid::make(64, 64, 64);
    CpuFluidSolver s(g, 1);
    for (Vector2 uv : {Vector2(0.5f, 0.5f), Vector2(0.3f, 0.7f), Vector2(0.52f, 0.48f)}) {
        FluidStep st = injecting(g.ny, 1 / 60.0f, uv, Vector2(5, -3), Color::red());
        st.forceExponent = 20;  // a wide push, so there is divergence to remove
        s.step(st);
        const double before = s.divergenceRms(s.forcedVelocity());
        const double after = s.divergenceRms(s.velocity());
        ASSERT_GT(before, 1.0);
        // Twenty Jacobi pairs converge only partly.
        EXPECT_LT(after, 0.5 * before) << uv.x << "," << uv.y;
    }
}

TEST(CpuFluid, InjectionDyesAroundTheOriginOnly) {
    FluidGrid g = FluidGrid::make(64, 64, 64);
    CpuFluidSolver s(g, 1);
    FluidStep st = injecting(g.ny, 1 / 60.0f, Vector2(0.25f, 0.75f), Vector2(0), Color(0, 0, 1, 1));
    st.forceExponent = 20;
    s.step(st);
    std::vector<Color> dye;
    s.readDye(dye);
    const Color at = dye[static_cast<std::size_t>(48) * 64 + 16];
    EXPECT_GT(at.b, 0.5f);
    EXPECT_GT(at.a, 0.5f);
    EXPECT_LT(dye[63].a, 1e-6f);  // the far corner is all but untouched
    EXPECT_NEAR(centroid(dye, 64, &Color::b).x, 15.5f, 0.6f);
    EXPECT_NEAR(centroid(dye, 64, &Color::b).y, 47.5f, 0.6f);
}

TEST(CpuFluid, PoolSplitGivesTheSameNumbersAsOneThread) {
    // A pooled step is one team run whose phases share out rows. 48 under 128 x 128 (the race): the
    // Jacobi planes are cut into bands of rows that wait for their neighbours between sweeps (two
    // threads: a velocity plane each, the pressure in two bands; three: one member idle during the
    // diffusion, three pressure bands; four: two bands a velocity plane, four pressure bands; six:
    // three bands a velocity plane, so an inner band has two neighbours). 256 x 256: bands too big for a
    // core's cache, swept four passes at a time. Three rounds: sweeps that do not fill up. Dyes of other
    // sizes: 300 and 100 wide (texel columns left over after groups of eight), 64 under a 256 grid (taps
    // wider than eight cells). 300 dye rows: the last block of rows is short.
    struct Case {
        int resolution, w, h, rounds, threads;
    };
    for (const Case& c : {Case{256, 300, 300, 20, 3}, Case{48, 128, 128, 20, 2}, Case{48, 128, 128, 20, 3},
                          Case{48, 128, 128, 20, 4}, Case{48, 128, 128, 20, 6}, Case{48, 100, 60, 3, 4},
                          Case{256, 64, 64, 3, 3}, Case{40, 64, 64, 3, 4}}) {
        SCOPED_TRACE(testing::Message() << c.resolution << " " << c.w << " rounds " << c.rounds << " threads "
                                        << c.threads);
        FluidGrid g = FluidGrid::make(c.resolution, c.w, c.h);
        CpuFluidSolver one(g, 1), three(g, c.threads);
        engine::Random::initState(9);
        for (int k = 0; k < 6; ++k) {
            Vector2 uv(engine::Random::range(0.1f, 0.9f), engine::Random::range(0.1f, 0.9f));
            Vector2 f = engine::Random::insideUnitCircle() * 7.5f;
            FluidStep st =
                k % 3 == 2 ? stepOf(g.ny, 1 / 60.0f) : injecting(g.ny, 1 / 60.0f, uv, f, Color(1, 0.5f, 0, 1));
            st.forceExponent = 20;  // a force window over the whole grid
            st.jacobiRounds = c.rounds;
            one.step(st);
            three.step(st);
        }
        std::vector<Color> a, b;
        one.readDye(a);
        three.readDye(b);
        EXPECT_EQ(a, b);
        std::vector<Vector2> va, vb;
        one.readVelocity(va);
        three.readVelocity(vb);
        EXPECT_EQ(va, vb);
        // The shown bytes too (converted by blocks of rows on the pool).
        EXPECT_EQ(one.displayTexture()->data(), three.displayTexture()->data());
    }
}

// A pooled step returns once posted: every read waits for it. Two solvers on one pool step in turn (a
// step posted while the other's is in flight finishes that one first), with a pool run of the caller's
// between them; after each step the velocity, forced velocity, pressure, dye and shown bytes are those
// of one thread, read in an order that starts with each of them. A reset and a destruction while a step
// is in flight wait for it.
TEST(CpuFluid, StepsInFlightAreWaitedForByEveryRead) {
    FluidGrid g = FluidGrid::make(48, 128, 128);
    engine::ThreadPool& pool = engine::ThreadPool::shared();
    CpuFluidSolver one(g, 1), first(g), second(g);
    std::vector<float> ref(64), got(64);
    engine::Random::initState(5);
    auto sameAsOne = [&](CpuFluidSolver& s, int k) {
        std::vector<Color> da, db;
        std::vector<Vector2> va, vb;
        auto check = [&](int what) {
            switch (what) {
                case 0: EXPECT_EQ(one.velocity().x, s.velocity().x); EXPECT_EQ(one.velocity().y, s.velocity().y); break;
                case 1: EXPECT_EQ(one.forcedVelocity().x, s.forcedVelocity().x); break;
                case 2: EXPECT_EQ(one.pressure(), s.pressure()); break;
                case 3: one.readDye(da); s.readDye(db); EXPECT_EQ(da, db); break;
                case 4: EXPECT_EQ(one.displayTexture()->data(), s.displayTexture()->data()); break;
                default: one.readVelocity(va); s.readVelocity(vb); EXPECT_EQ(va, vb); break;
            }
        };
        for (int q = 0; q < 6; ++q) check((k + q) % 6);
    };
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(testing::Message() << "step " << k);
        Vector2 uv(engine::Random::range(0.1f, 0.9f), engine::Random::range(0.1f, 0.9f));
        FluidStep st = injecting(g.ny, 1 / 60.0f, uv, engine::Random::insideUnitCircle() * 7.5f, Color(0, 1, 0.5f, 1));
        one.step(st);
        first.step(st);
        second.step(st);  // finishes first's step before it posts its own
        first.step(st);
        one.step(st);
        sameAsOne(first, k);
        pool.run(64, [&](int b, int e) {
            for (int i = b; i < e; ++i) got[static_cast<std::size_t>(i)] = static_cast<float>(i);
        });
        second.step(st);
        sameAsOne(second, k);
    }
    for (int i = 0; i < 64; ++i) ref[static_cast<std::size_t>(i)] = static_cast<float>(i);
    EXPECT_EQ(got, ref);
    // A reset while a step is in flight replaces the dye that step makes.
    const std::vector<Color> flat(static_cast<std::size_t>(g.textureWidth) * g.textureHeight, Color(0.25f, 0, 0, 0.5f));
    first.step(stepOf(g.ny, 1 / 60.0f));
    first.reset(&flat);
    std::vector<Color> d;
    first.readDye(d);
    EXPECT_EQ(d, flat);
    // Destroyed with a step in flight (the sanitizer build sees a use after free if it did not wait).
    auto gone = std::make_unique<CpuFluidSolver>(g);
    gone->step(stepOf(g.ny, 1 / 60.0f));
    gone.reset();
}

// A small grid's pooled step leaves its dye pass to the next step's run, and whatever reads or changes
// the dye first makes it. Steps whose velocity passes are shared out (many rounds) follow steps whose
// passes run whole on one member, a uniform velocity is set while a dye pass is owed (the pass goes
// along the velocity of its own step), and a texture asked for after a step shows that step however
// many steps follow before it is read.
TEST(CpuFluid, AnOwedDyePassIsMadeBeforeAnythingSeesTheDye) {
    FluidGrid g = FluidGrid::make(48, 128, 128);
    CpuFluidSolver one(g, 1), pooled(g, 4);
    engine::Random::initState(11);
    auto step = [&](int rounds) {
        Vector2 uv(engine::Random::range(0.1f, 0.9f), engine::Random::range(0.1f, 0.9f));
        FluidStep st = injecting(g.ny, 1 / 60.0f, uv, engine::Random::insideUnitCircle() * 7.5f, Color(0.2f, 1, 0, 1));
        st.forceExponent = 40;
        st.jacobiRounds = rounds;
        one.step(st);
        pooled.step(st);
    };
    std::vector<Color> a, b;
    for (int rounds : {20, 150, 20, 20, 150, 150, 20}) step(rounds);
    one.readDye(a);
    pooled.readDye(b);
    EXPECT_EQ(a, b);
    step(20);
    one.setUniformVelocity(Vector2(0.5f, -0.25f));
    pooled.setUniformVelocity(Vector2(0.5f, -0.25f));
    step(20);
    one.readDye(a);
    pooled.readDye(b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(one.velocity().x, pooled.velocity().x);
    step(20);
    std::shared_ptr<engine::Texture> tex = pooled.displayTexture();
    const std::vector<std::uint8_t> asked = one.displayTexture()->data();
    for (int k = 0; k < 3; ++k) step(20);
    EXPECT_EQ(tex->data(), asked);
    EXPECT_EQ(pooled.displayTexture()->data(), one.displayTexture()->data());
    // Asked for after a step shared out whole, read after a step that makes no dye in its run.
    step(150);
    pooled.displayTexture();
    const std::vector<std::uint8_t> whole = one.displayTexture()->data();
    step(20);
    EXPECT_EQ(tex->data(), whole);
}

// The display texture shows the dye of the step it was last asked for after, whenever it is read: the
// bytes a pooled step still makes are the texture's before the next step, a reset or the solver's end.
TEST(CpuFluid, TheDisplayTextureShowsTheStepItWasAskedAfter) {
    FluidGrid g = FluidGrid::make(48, 128, 128);
    auto pooled = std::make_unique<CpuFluidSolver>(g);
    CpuFluidSolver one(g, 1);
    engine::Random::initState(9);
    auto step = [&] {
        Vector2 uv(engine::Random::range(0.1f, 0.9f), engine::Random::range(0.1f, 0.9f));
        FluidStep st = injecting(g.ny, 1 / 60.0f, uv, engine::Random::insideUnitCircle() * 7.5f, Color(1, 0, 0.5f, 1));
        one.step(st);
        pooled->step(st);
    };
    step();
    std::shared_ptr<engine::Texture> tex = pooled->displayTexture();
    const std::vector<std::uint8_t> first = one.displayTexture()->data();
    const std::uint64_t v0 = one.displayTexture()->version();
    step();  // not asked for: the texture keeps the first step's bytes
    EXPECT_EQ(tex->data(), first);
    EXPECT_EQ(tex->version(), v0);
    EXPECT_EQ(pooled->displayTexture()->data(), one.displayTexture()->data());
    EXPECT_EQ(tex->version(), one.displayTexture()->version());

    step();
    pooled->displayTexture();
    const std::vector<Color> shown = one.displayTexture()->getPixels();
    pooled->reset();  // the texture still shows the step it was asked after
    one.reset();
    EXPECT_EQ(tex->getPixels(), shown);

    step();
    pooled->displayTexture();
    pooled.reset();  // the texture outlives its solver
    EXPECT_EQ(tex->data(), one.displayTexture()->data());
}

// The solver's rearranged loops (tap tables, RGBA dye, scaled right-hand sides, sweeps of several
// passes, a diffusion that stops at the pass that changes nothing) against the plain solver, on grids
// smaller and larger than their dye, square and not, one thread and a pool, rounds that fill whole
// sweeps of four passes and rounds that leave two. A thick fluid's diffusion does not settle within its
// first passes: all its passes run (on four threads the rest in bands), one or two rounds only in the
// first passes.
TEST(CpuFluid, MatchesThePlainSolverUpToRounding) {
    struct Case {
        int resolution, w, h, threads, rounds;
        float viscosity = 1e-6f;
    };
    const Case cases[] = {{48, 128, 128, 1, 20},        {40, 100, 60, 1, 3},         {24, 16, 40, 1, 1},
                          {96, 64, 48, 3, 5},           {48, 128, 128, 1, 20, 1e-3f}, {48, 128, 128, 4, 20, 1e-3f},
                          {48, 128, 128, 4, 3, 5e-3f},  {40, 64, 64, 4, 1, 5e-3f},    {40, 64, 64, 1, 2, 5e-3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resolution << " " << c.w << "x" << c.h << " threads " << c.threads
                                        << " rounds " << c.rounds << " viscosity " << c.viscosity);
        FluidGrid g = FluidGrid::make(c.resolution, c.w, c.h);
        CpuFluidSolver fast(g, c.threads);
        PlainFluidSolver plain(g);
        engine::Random::initState(4);
        for (int k = 0; k < 10; ++k) {
            Vector2 uv(engine::Random::range(0.1f, 0.9f), engine::Random::range(0.1f, 0.9f));
            FluidStep st = injecting(g.ny, 1 / 60.0f, uv, engine::Random::insideUnitCircle() * 7.5f,
                                     k % 2 ? Color(0, 0.4f, 1, 1) : Color(1, 0.5f, 0, 1));
            const FluidStep w = stepWeights(g.ny, 1 / 60.0f, c.viscosity);
            st.diffuseAlpha = w.diffuseAlpha;
            st.diffuseBeta = w.diffuseBeta;
            st.forceExponent = 30;
            st.jacobiRounds = c.rounds;
            fast.step(st);
            plain.step(st);
        }
        std::vector<Color> dye;
        std::vector<Vector2> vel;
        fast.readDye(dye);
        fast.readVelocity(vel);
        ASSERT_EQ(dye.size(), plain.dye.size());
        ASSERT_EQ(vel.size(), plain.v1.size());
        float dyeErr = 0, velErr = 0, velMax = 0;
        for (std::size_t k = 0; k < dye.size(); ++k) {
            const Color d = dye[k] - plain.dye[k];
            dyeErr = std::max({dyeErr, std::abs(d.r), std::abs(d.g), std::abs(d.b), std::abs(d.a)});
        }
        for (std::size_t k = 0; k < vel.size(); ++k) {
            velErr = std::max({velErr, std::abs(vel[k].x - plain.v1[k].x), std::abs(vel[k].y - plain.v1[k].y)});
            velMax = std::max({velMax, std::abs(vel[k].x), std::abs(vel[k].y)});
        }
        EXPECT_GT(velMax, 0.1f);  // the field did move
        EXPECT_LT(velErr, 1e-4f * velMax);
        EXPECT_LT(dyeErr, 1e-4f);
    }
}

// A velocity that is not a number, or infinite, samples the edge (never outside a buffer); a force that
// is not a number pushes nothing.
TEST(CpuFluid, BrokenVelocityOrForceStaysInsideTheBuffers) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    FluidGrid g = FluidGrid::make(16, 40, 24);
    for (Vector2 v : {Vector2(nan, 0), Vector2(0, nan), Vector2(inf, -inf), Vector2(-inf, inf)}) {
        SCOPED_TRACE(testing::Message() << v.x << "," << v.y);
        CpuFluidSolver s(g, 1);
        std::vector<Color> dye(static_cast<std::size_t>(40 * 24), Color(0.5f, 0.25f, 0, 1));
        s.reset(&dye);
        s.setUniformVelocity(v);
        s.step(stepOf(g.ny, 1 / 60.0f));
        s.readDye(dye);
        EXPECT_TRUE(allFinite(dye));
    }
    CpuFluidSolver s(g, 1);
    for (Vector2 f : {Vector2(nan, 1), Vector2(1, inf)}) {
        s.step(injecting(g.ny, 1 / 60.0f, Vector2(0.5f), f, Color::red()));
        std::vector<Vector2> vel;
        s.readVelocity(vel);
        for (const Vector2& x : vel) ASSERT_EQ(x, Vector2(0));
    }
}

// The shown texture: 8-bit dye, clamped, with not-a-number and the infinities as 0, the same in the
// 16-float blocks and the tail (15 texels: three blocks and 12 floats).
TEST(CpuFluid, DisplayTextureBytes) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    FluidGrid g = FluidGrid::make(8, 5, 3);
    CpuFluidSolver s(g, 1);
    const Color texels[2] = {Color(nan, inf, -inf, -1), Color(0.5f, 2, 0.2f, 1)};
    for (int at : {0, 13}) {  // in a block, in the tail
        std::vector<Color> dye(15, Color(0, 0, 0, 0));
        dye[static_cast<std::size_t>(at)] = texels[0];
        dye[static_cast<std::size_t>(at) + 1] = texels[1];
        s.reset(&dye);
        const std::vector<std::uint8_t>& px = s.displayTexture()->data();
        ASSERT_EQ(px.size(), 60u);
        const std::uint8_t want[8] = {0, 0, 0, 0, 128, 255, 51, 255};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(px[static_cast<std::size_t>(4 * at + k)], want[k]) << at << " " << k;
        EXPECT_EQ(px[static_cast<std::size_t>(at == 0 ? 59 : 0)], 0);
    }
}

// A jelly surface (a 10 x 10 plane facing up, its texture coordinates from its mesh) in a harness scene.
class Jelly : public ::testing::Test {
protected:
    void SetUp() override {
        registerFluidTypes();
        pool = GameObject::create("pool");
        pool->addComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::primitive(engine::PrimitiveType::Plane);
        pool->addComponent<engine::MeshRenderer>();
        pool->addComponent<engine::MeshCollider>();
        jelly = pool->addComponent<FluidJelly>();
        jelly->_resolution = 32;
        jelly->_exponent = 20;
        jelly->_textureWidth = jelly->_textureHeight = 64;
        jelly->mouseTestEnabled = false;
        h.step();
    }
    // A nozzle above the pool at (x, z), pointing down.
    FluitInjecter* nozzle(float x, float z, float tank) {
        GameObject* n = GameObject::create("nozzle");
        n->transform().setPosition(Vector3(x, 0.5f, z));
        n->transform().lookAt(Vector3(x, -1, z), Vector3(0, 0, 1));
        auto* f = n->addComponent<FluitInjecter>();
        f->amount = tank;
        return f;
    }
    engine::testing::Harness h;
    GameObject* pool = nullptr;
    FluidJelly* jelly = nullptr;
};

TEST_F(Jelly, QueueAndStepRules) {
    const float dt = 1 / 60.0f;
    // Empty queue: no force, the dye origin far away, the last colour kept.
    jelly->_injectionColor = Color(0, 1, 0, 1);
    jelly->stepWith(dt);
    EXPECT_EQ(jelly->lastStep().forceVector, Vector2(0));
    EXPECT_GE(jelly->lastStep().dyeOrigin.x, 1e6f);
    EXPECT_EQ(jelly->lastStep().injectionColor, Color(0, 1, 0, 1));
    // A spent first entry: no force, no dye, but its colour; it leaves with that step.
    jelly->_fluidInfos.push_back({0, Color(0, 0, 1, 1), Vector2(0.5f)});
    jelly->stepWith(dt);
    EXPECT_EQ(jelly->lastStep().forceVector, Vector2(0));
    EXPECT_GE(jelly->lastStep().dyeOrigin.x, 1e6f);
    EXPECT_EQ(jelly->_injectionColor, Color(0, 0, 1, 1));
    EXPECT_TRUE(jelly->_fluidInfos.empty());
    // An entry of one frame time is used by the step addFluid runs and leaves in it.
    const long before = jelly->stepCount();
    jelly->addFluid(engine::Time::deltaTime(), Color::red(), Vector2(0.25f, 0.5f));
    EXPECT_EQ(jelly->stepCount(), before + 1);
    EXPECT_TRUE(jelly->_fluidInfos.empty());
    EXPECT_EQ(jelly->lastStep().dyeOrigin, Vector2(-0.25f, 0));
    EXPECT_LE(glm::length(jelly->lastStep().forceVector), jelly->_force * FluidJelly::kForceScale + 1e-4f);
    // A longer entry stays and is shortened by each step.
    jelly->_fluidInfos.push_back({0.05f, Color::red(), Vector2(0.5f)});
    jelly->stepWith(0.02f);
    ASSERT_EQ(jelly->_fluidInfos.size(), 1u);
    EXPECT_NEAR(jelly->_fluidInfos[0].amount, 0.03f, 1e-6f);
}

TEST_F(Jelly, PausedClockOrNoViscosityLeavesNoNaN) {
    for (float viscosity : {1e-6f, 0.0f}) {
        jelly->_viscosity = viscosity;
        for (int k = 0; k < 20; ++k) {
            jelly->_fluidInfos.push_back({1, Color::red(), Vector2(0.4f, 0.6f)});
            jelly->stepWith(k % 2 ? 0.0f : 1 / 60.0f);
        }
        jelly->stepWith(std::nanf(""));
        jelly->stepWith(-1);
        std::vector<Color> dye;
        std::vector<Vector2> v;
        jelly->solver()->readDye(dye);
        jelly->solver()->readVelocity(v);
        EXPECT_TRUE(allFinite(dye)) << viscosity;
        EXPECT_TRUE(allFinite(v)) << viscosity;
        EXPECT_GT(jelly->getPixelColor(Vector2(0.4f, 0.6f)).r, 0.3f) << viscosity;
    }
}

TEST_F(Jelly, ColourShareAndPixelReads) {
    // 64 x 64 dye: samples at 0 and 50 in each direction. Left half red, right half blue or undyed.
    auto fill = [&](Color right) {
        std::vector<Color> dye(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) dye[static_cast<std::size_t>(y) * 64 + x] = x < 32 ? Color::red() : right;
        jelly->solver()->reset(&dye);
        jelly->stepWith(0);  // the readbacks take a new copy after a step
    };
    fill(Color::blue());
    EXPECT_FLOAT_EQ(jelly->calculateColorPercent(Color::red()), 0.5f);
    EXPECT_FLOAT_EQ(jelly->calculateColorPercent(Color(0.9f, 0.1f, 0.1f, 1)), 0.5f);  // within 0.09
    EXPECT_FLOAT_EQ(jelly->calculateColorPercent(Color::green()), 0.0f);
    EXPECT_FLOAT_EQ(jelly->calculateResult(Color::red(), Color::blue()), 0.5f);
    EXPECT_FLOAT_EQ(jelly->calculateResult(Color::blue(), Color(1, 0, 0.2f, 1)), 0.5f);
    fill(Color(0.5f, 0, 0, 0.5f));  // half covered: reads as its dye colour
    EXPECT_FLOAT_EQ(jelly->calculateColorPercent(Color::red()), 1.0f);
    EXPECT_NEAR(jelly->getPixelColor(Vector2(0.9f, 0.5f)).r, 1.0f, 0.01f);
    fill(Color(0.001f, 0, 0, 0.001f));  // a trace that an 8-bit picture would not keep: undyed
    EXPECT_FLOAT_EQ(jelly->calculateColorPercent(Color::red()), 1.0f);
    EXPECT_EQ(jelly->getPixelColor(Vector2(0.9f, 0.5f)), Color::clear());
    fill(Color::clear());  // undyed texels do not count
    EXPECT_FLOAT_EQ(jelly->calculateColorPercent(Color::red()), 1.0f);
    EXPECT_FLOAT_EQ(jelly->calculateResult(Color::blue(), Color::red()), 0.0f);
    jelly->solver()->reset();
    jelly->stepWith(0);
    EXPECT_FLOAT_EQ(jelly->calculateColorPercent(Color::red()), 0.0f);
    EXPECT_FLOAT_EQ(jelly->calculateResult(Color::red(), Color::blue()), 0.5f);
    // Pixel reads: uv 1 and beyond read the edge texel.
    fill(Color::blue());
    EXPECT_EQ(jelly->getPixelColor(Vector2(0, 0)), Color::red());
    EXPECT_EQ(jelly->getPixelColor(Vector2(1, 1)), Color::blue());
    EXPECT_EQ(jelly->getPixelColor(Vector2(7, -3)), Color::blue());
    EXPECT_EQ(jelly->getPixelColor(Vector2(std::nanf(""), 0.5f)), Color::red());
}

TEST_F(Jelly, NozzleReleasesAbsorbsAndReports) {
    FluitInjecter* n = nozzle(2.5f, 0, 0.01f);
    std::vector<float> reported;
    n->setCallback([&](float s) { reported.push_back(s); });
    h.step();
    // Less than a frame in the tank still queues a whole frame, and the tank ends empty.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_FLOAT_EQ(reported[0], engine::Time::deltaTime());
    EXPECT_TRUE(n->isRelasingFluid);
    EXPECT_EQ(n->amount, 0);
    EXPECT_GT(jelly->getPixelColor(Vector2(0.75f, 0.5f)).r, 0.3f);
    h.step();  // empty: reports 0 over the surface
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], 0);
    EXPECT_FALSE(n->isRelasingFluid);
    // Absorb mode: the owner is told the frame time, the callback 0.
    float absorbed = 0;
    n->mode = 1;
    n->setAbsorbCallback([&](float s) { absorbed += s; });
    h.step();
    EXPECT_FLOAT_EQ(absorbed, engine::Time::deltaTime());
    EXPECT_EQ(reported.back(), 0);
    // Off the pool: no release and no callback.
    n->mode = 0;
    n->amount = 5;
    n->transform().setPosition(Vector3(20, 0.5f, 0));
    const std::size_t calls = reported.size();
    h.step();
    EXPECT_EQ(reported.size(), calls);
    EXPECT_FALSE(n->isRelasingFluid);
    EXPECT_EQ(n->amount, 5);
}

TEST_F(Jelly, OneStepPerFrameAndOneMorePerReleasingNozzle) {
    nozzle(-2, 0, 10);
    nozzle(2, 0, 10);
    nozzle(0, 2, 10);
    h.step();
    const long before = jelly->stepCount();
    h.step();
    EXPECT_EQ(jelly->stepCount() - before, 4);
}

TEST_F(Jelly, NozzleTakesTheNearestSurfaceBehindOtherColliders) {
    // A trigger box between the nozzle and the pool, and a second pool further down.
    GameObject* box = GameObject::create("sensor");
    box->transform().setPosition(Vector3(0, 0.25f, 0));
    auto* bc = box->addComponent<engine::BoxCollider>();
    bc->isTrigger = true;
    GameObject* lower = GameObject::create("lower");
    lower->transform().setPosition(Vector3(0, -0.3f, 0));
    lower->addComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::primitive(engine::PrimitiveType::Plane);
    lower->addComponent<engine::MeshCollider>();
    auto* other = lower->addComponent<FluidJelly>();
    other->_resolution = 8;
    other->_textureWidth = other->_textureHeight = 8;
    other->mouseTestEnabled = false;
    h.step();
    engine::RaycastHit hit;
    FluidJelly* j = FluitInjecter::detectJelly(Vector3(1, 0.5f, 1), Vector3(0, -1, 0), 2, hit);
    EXPECT_EQ(j, jelly);
    EXPECT_NEAR(hit.distance, 0.5f, 1e-3f);
    EXPECT_NEAR(hit.textureCoord.x, 0.6f, 1e-3f);
    EXPECT_NEAR(hit.textureCoord.y, 0.6f, 1e-3f);
    EXPECT_EQ(FluitInjecter::detectJelly(Vector3(1, 0.5f, 1), Vector3(0, -1, 0), 0.3f, hit), nullptr);
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_EQ(hit.distance, 0);
}

}  // namespace
