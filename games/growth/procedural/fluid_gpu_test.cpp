// The GPU back end of the dye surface, run through the headless OpenGL context (skipped where there is
// none): the same field as the CPU back end, the solver choice, and the surface showing the GPU dye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "games/growth/procedural/CpuFluidSolver.h"
#include "games/growth/procedural/FluidJelly.h"
#include "games/growth/procedural/GpuFluidSolver.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"

using namespace StableFluids;
using engine::Color;
using engine::Vector2;

namespace {

FluidStep stepOf(int ny, float dt, float viscosity) {
    FluidStep s = stepWeights(ny, dt, viscosity);
    s.dyeOrigin = Vector2(FluidJelly::kFarOffset);
    return s;
}

// The fixed sequence: an injection that circles the surface and changes colour, a few steps with none,
// a paused step, then injections again; a viscosity high enough that diffusion does something.
std::vector<FluidStep> sequence(const FluidGrid& g) {
    std::vector<FluidStep> out;
    const float dt = 1 / 60.0f;
    for (int k = 0; k < 48; ++k) {
        FluidStep s = stepOf(g.ny, k == 30 ? 0.0f : dt, 2e-4f);
        s.forceExponent = 30;
        const bool inject = k < 24 || k >= 34;
        const float a = 0.4f * static_cast<float>(k);
        const Vector2 origin(0.25f * std::cos(a), 0.2f * std::sin(a));
        s.forceOrigin = origin;
        if (inject) {
            s.forceVector = Vector2(std::cos(2.1f * a), std::sin(1.7f * a)) * 6.0f;
            s.dyeOrigin = origin;
        }
        s.injectionColor = k < 12 ? Color(1, 0.1f, 0.05f, 1) : k < 40 ? Color(0.1f, 0.3f, 1, 1) : Color(0.9f, 0.9f, 0.2f, 1);
        out.push_back(s);
    }
    return out;
}

struct Gap {
    float dye = 0;       // largest difference of a dye channel
    float dyeMean = 0;   // mean difference of a dye channel
    float velocity = 0;  // largest difference of a velocity component, over the largest speed
};

Gap compare(FluidSolver& a, FluidSolver& b) {
    std::vector<Color> da, db;
    std::vector<Vector2> va, vb;
    a.readDye(da);
    b.readDye(db);
    a.readVelocity(va);
    b.readVelocity(vb);
    Gap g;
    EXPECT_EQ(da.size(), db.size());
    EXPECT_EQ(va.size(), vb.size());
    double sum = 0;
    const std::size_t n = std::min(da.size(), db.size());
    for (std::size_t k = 0; k < n; ++k) {
        const float d[4] = {std::fabs(da[k].r - db[k].r), std::fabs(da[k].g - db[k].g), std::fabs(da[k].b - db[k].b),
                            std::fabs(da[k].a - db[k].a)};
        g.dye = std::max({g.dye, d[0], d[1], d[2], d[3]});
        sum += d[0] + d[1] + d[2] + d[3];
    }
    g.dyeMean = n ? static_cast<float>(sum / (4.0 * static_cast<double>(n))) : 0.0f;
    float top = 1e-6f, diff = 0;
    for (std::size_t k = 0; k < std::min(va.size(), vb.size()); ++k) {
        top = std::max({top, std::fabs(va[k].x), std::fabs(va[k].y)});
        diff = std::max({diff, std::fabs(va[k].x - vb[k].x), std::fabs(va[k].y - vb[k].y)});
    }
    g.velocity = diff / top;
    return g;
}

class GpuFluid : public ::testing::Test {
protected:
    void SetUp() override {
        if (!drawing.ready()) GTEST_SKIP() << "no offscreen OpenGL here: " << drawing.error();
    }
    std::unique_ptr<GpuFluidSolver> make(const FluidGrid& g, GpuFluidSolver::Storage storage) {
        std::string why;
        auto s = GpuFluidSolver::create(g, "shaders/stable_fluids", "shaders/dye_sheet", &why, storage);
        EXPECT_TRUE(s) << why;
        return s;
    }
    engine::testing::OffscreenDrawing drawing;
};

}  // namespace

// The two back ends over one fixed sequence of injections and steps, on a grid that is not square
// (40 x 32 cells under a 96 x 64 dye). The CPU one keeps float32. The GPU one stores half floats as the
// surface asks: 11 significant bits, a relative error up to 2^-12 at each of the ~90 stores a step, fed
// back through 48 steps; it may also order and fuse float operations differently (exp, reciprocal,
// multiply-add). Tolerances:
// - GPU with float storage: the same numbers up to float rounding, 1e-4 (dye channel and speed share);
// - GPU with half storage: 5% of the largest speed for the velocity; for the dye, whose [0, 1] values
//   are sharp at the edges of the injected spots, 0.1 at the worst texel (an edge shifted by a small
//   fraction of a texel) and 0.01 on average. Measured here: about half of each.
TEST_F(GpuFluid, BothBackEndsGiveTheSameField) {
    const FluidGrid g = FluidGrid::make(40, 96, 64);
    ASSERT_EQ(g.nx, 40);
    ASSERT_EQ(g.ny, 32);
    CpuFluidSolver cpu(g, 1);
    auto gpuFloat = make(g, GpuFluidSolver::Storage::Float);
    auto gpuHalf = make(g, GpuFluidSolver::Storage::Half);
    ASSERT_TRUE(gpuFloat && gpuHalf);
    Gap worstFloat, worstHalf;
    int k = 0;
    for (const FluidStep& s : sequence(g)) {
        cpu.step(s);
        gpuFloat->step(s);
        gpuHalf->step(s);
        if (++k % 8 != 0) continue;
        Gap f = compare(cpu, *gpuFloat), h = compare(cpu, *gpuHalf);
        worstFloat = {std::max(worstFloat.dye, f.dye), std::max(worstFloat.dyeMean, f.dyeMean),
                      std::max(worstFloat.velocity, f.velocity)};
        worstHalf = {std::max(worstHalf.dye, h.dye), std::max(worstHalf.dyeMean, h.dyeMean),
                     std::max(worstHalf.velocity, h.velocity)};
    }
    EXPECT_LT(worstFloat.dye, 1e-4f);
    EXPECT_LT(worstFloat.velocity, 1e-4f);
    EXPECT_LT(worstHalf.dye, 0.1f);
    EXPECT_LT(worstHalf.dyeMean, 0.01f);
    EXPECT_LT(worstHalf.velocity, 0.05f);
    // The sequence did move and dye the surface, so agreeing means something.
    std::vector<Color> dye;
    cpu.readDye(dye);
    int dyed = 0;
    for (const Color& c : dye) dyed += c.a > 0.5f;
    EXPECT_GT(dyed, 200);
    std::vector<Vector2> v;
    cpu.readVelocity(v);
    float top = 0;
    for (const Vector2& x : v) top = std::max(top, glm::length(x));
    EXPECT_GT(top, 0.5f);
    EXPECT_EQ(gpuHalf->lastPassCount(), 84);
    std::printf("GPU vs CPU, worst over the sequence: float storage dye %.2g (mean %.2g) velocity %.2g; "
                "half dye %.2g (mean %.2g) velocity %.2g\n",
                worstFloat.dye, worstFloat.dyeMean, worstFloat.velocity, worstHalf.dye, worstHalf.dyeMean,
                worstHalf.velocity);
}

TEST_F(GpuFluid, ResetAndReadbacksAreTheRealField) {
    const FluidGrid g = FluidGrid::make(16, 24, 20);
    auto gpu = make(g, GpuFluidSolver::Storage::Half);
    ASSERT_TRUE(gpu);
    std::vector<Color> dye(24 * 20);
    for (std::size_t k = 0; k < dye.size(); ++k) dye[k] = Color(static_cast<float>(k % 24) / 24, 0.5f, 0.25f, 1);
    gpu->reset(&dye);
    // A still field keeps the dye, up to half rounding.
    for (int k = 0; k < 5; ++k) gpu->step(stepOf(g.ny, 1 / 60.0f, 1e-6f));
    std::vector<Color> after;
    gpu->readDye(after);
    ASSERT_EQ(after.size(), dye.size());
    for (std::size_t k = 0; k < dye.size(); ++k) ASSERT_NEAR(after[k].r, dye[k].r, 1e-3f) << k;
    // A wrong-sized dye clears it; the velocity is cleared too.
    std::vector<Color> wrong(3, Color::red());
    gpu->reset(&wrong);
    gpu->readDye(after);
    for (const Color& c : after) ASSERT_EQ(c, Color::clear());
    std::vector<Vector2> v;
    gpu->readVelocity(v);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(g.nx * g.ny));
    for (const Vector2& x : v) ASSERT_EQ(x, Vector2(0));
    // The shown texture is the dye itself, a render texture that changes with each step.
    auto shown = gpu->displayTexture();
    ASSERT_TRUE(shown && shown->isRenderTarget());
    gpu->step(stepOf(g.ny, 1 / 60.0f, 1e-6f));
    EXPECT_NE(gpu->displayTexture(), shown);
}

TEST_F(GpuFluid, RendererGoneUnderTheSolverStopsItSafely) {
    const FluidGrid g = FluidGrid::make(8, 8, 8);
    auto gpu = make(g, GpuFluidSolver::Storage::Half);
    ASSERT_TRUE(gpu);
    engine::Graphics::setBackend(nullptr);
    engine::Log::clear();
    gpu->step(stepOf(g.ny, 1 / 60.0f, 1e-6f));
    gpu->step(stepOf(g.ny, 1 / 60.0f, 1e-6f));
    std::vector<Color> dye;
    gpu->readDye(dye);
    EXPECT_EQ(dye, std::vector<Color>(64, Color::clear()));
    EXPECT_TRUE(engine::Log::contains("renderer it was made on is gone"));
    EXPECT_EQ(gpu->lastPassCount(), 0);
}

TEST_F(GpuFluid, FactoryPicksTheBackEnd) {
    const FluidGrid g = FluidGrid::make(8, 16, 16);
    struct Case {
        const char* backend;
        const char* compute;
        const char* want;
        const char* logged;  // a fragment of the log line, or ""
    } cases[] = {
        // A software rasteriser pays a fixed cost per pass far above the CPU solver's whole step.
        {"auto", "shaders/stable_fluids", engine::Graphics::backend().softwareDevice() ? "cpu" : "gpu", ""},
        {"gpu", "shaders/stable_fluids", "gpu", ""},
        {"cpu", "shaders/stable_fluids", "cpu", ""},
        {"gpu", "shaders/no_such_shader", "cpu", "shader asset not found: shaders/no_such_shader.glsl"},
        {"warp", "shaders/stable_fluids", "cpu", "unknown backend"},
    };
    for (const Case& c : cases) {
        engine::Log::clear();
        auto s = makeFluidSolver(g, c.backend, c.compute, "shaders/dye_sheet");
        ASSERT_TRUE(s);
        EXPECT_STREQ(s->name(), c.want) << c.backend << " " << c.compute;
        if (*c.logged) {
            EXPECT_TRUE(engine::Log::contains(c.logged)) << c.backend << " " << c.compute;
        }
    }
    // Shaders that do not compile: no solver, and the reason names the pass.
    std::string why;
    EXPECT_FALSE(GpuFluidSolver::createFromSource(g, "void main() { nope; }", "void main() {}", &why));
    EXPECT_NE(why.find("Advect"), std::string::npos) << why;
    auto compute = engine::Resources::readText("shaders/stable_fluids", ".glsl");
    ASSERT_TRUE(compute);
    EXPECT_FALSE(GpuFluidSolver::createFromSource(g, *compute, "out vec4 fragColor; void main() { x; }", &why));
    EXPECT_NE(why.find("dye sheet"), std::string::npos) << why;
}

TEST(GpuFluidWithoutGl, NullRendererGetsTheCpuSolver) {
    engine::Graphics::setBackend(nullptr);
    const FluidGrid g = FluidGrid::make(8, 16, 16);
    for (const char* b : {"auto", "gpu"}) EXPECT_STREQ(makeFluidSolver(g, b, "shaders/stable_fluids", "shaders/dye_sheet")->name(), "cpu");
    std::string why;
    EXPECT_FALSE(GpuFluidSolver::create(g, "shaders/stable_fluids", "shaders/dye_sheet", &why));
    EXPECT_NE(why.find("null"), std::string::npos) << why;
}

// The surface with the OpenGL renderer: its material shows the GPU dye texture, and the colour reads
// come from that dye.
TEST_F(GpuFluid, SurfaceShowsAndReadsTheGpuDye) {
    registerFluidTypes();
    engine::testing::Harness h;
    engine::GameObject* pool = engine::GameObject::create("pool");
    pool->addComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::primitive(engine::PrimitiveType::Plane);
    pool->addComponent<engine::MeshRenderer>()->setSharedMaterial(std::make_shared<engine::Material>("transparent"));
    pool->addComponent<engine::MeshCollider>();
    auto* jelly = pool->addComponent<FluidJelly>();
    jelly->_resolution = 32;
    jelly->_exponent = 20;
    jelly->_textureWidth = jelly->_textureHeight = 64;
    jelly->mouseTestEnabled = false;
    jelly->backend = "gpu";
    h.step();
    ASSERT_TRUE(jelly->solver());
    EXPECT_STREQ(jelly->solver()->name(), "gpu");
    // At the readbacks' sample texel (50, 50); the other samples (0 and 50) stay undyed.
    const Vector2 spot(50.5f / 64, 50.5f / 64);
    for (int k = 0; k < 20; ++k) jelly->addFluid(1 / 60.0f, Color::red(), spot);
    h.step();
    ASSERT_TRUE(jelly->_material);
    EXPECT_EQ(jelly->_material->mainTexture(), jelly->solver()->displayTexture());
    EXPECT_TRUE(jelly->_material->mainTexture()->isRenderTarget());
    const Color at = jelly->getPixelColor(spot);
    EXPECT_GT(at.r, 0.8f);
    EXPECT_LT(at.g, 0.1f);
    EXPECT_EQ(jelly->getPixelColor(Vector2(0.95f, 0.05f)), Color::clear());
    EXPECT_FLOAT_EQ(jelly->calculateColorPercent(Color::red()), 1.0f);
    EXPECT_FLOAT_EQ(jelly->calculateColorPercent(Color::blue()), 0.0f);
    EXPECT_FLOAT_EQ(jelly->calculateResult(Color::red(), Color::blue()), 1.0f);
}
