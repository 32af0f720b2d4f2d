// One step of the dye surface's solver at 512 x 512 (84 grid passes and the dye pass): the CPU back end
// on its thread pool and on one thread, and the GPU back end on the offscreen OpenGL context (half and
// float storage, waiting for the device at every step so the time is the real one), against a plain
// single-threaded solver written straightforwardly here (the same kernels, interleaved vectors, an exp
// per cell and a new vector per pass).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "games/growth/procedural/CpuFluidSolver.h"
#include "games/growth/procedural/FluidJelly.h"
#include "games/growth/procedural/GpuFluidSolver.h"
#include "platform/render/GlBackend.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderBackend.h"

namespace {

using StableFluids::FluidGrid;
using StableFluids::FluidStep;

FluidStep benchStep(const FluidGrid& g, int k) {
    FluidStep s;
    s.dt = 1 / 60.0f;
    const float dx = 1.0f / static_cast<float>(g.ny);
    s.diffuseAlpha = dx * dx / (s.dt * 1e-6f);
    s.diffuseBeta = s.diffuseAlpha + 4;
    s.pressureAlpha = -dx * dx;
    const float a = 0.1f * static_cast<float>(k);
    s.forceOrigin = s.dyeOrigin = engine::Vector2(0.3f * std::cos(a), 0.3f * std::sin(a));
    s.forceVector = engine::Vector2(std::cos(3 * a), std::sin(3 * a)) * 7.5f;
    s.injectionColor = engine::Color(1, 0.2f, 0.1f, 1);
    return s;
}

// The plain reference: one struct per cell, clamped fetches through a helper, a vector made per pass.
struct Plain {
    struct V2 {
        float x = 0, y = 0;
    };
    int nx, ny, w, h;
    std::vector<V2> v1;
    std::vector<float> p;
    std::vector<engine::Color> dye;
    explicit Plain(const FluidGrid& g)
        : nx(g.nx), ny(g.ny), w(g.textureWidth), h(g.textureHeight), v1(static_cast<std::size_t>(nx * ny)),
          p(static_cast<std::size_t>(nx * ny)), dye(static_cast<std::size_t>(w * h), engine::Color(0, 0, 0, 0)) {}
    template <class T>
    static T at(const std::vector<T>& f, int i, int j, int W, int H) {
        i = std::clamp(i, 0, W - 1);
        j = std::clamp(j, 0, H - 1);
        return f[static_cast<std::size_t>(j * W + i)];
    }
    template <class T>
    static T bilinear(const std::vector<T>& f, float x, float y, int W, int H) {
        x = std::clamp(x, 0.0f, static_cast<float>(W - 1));
        y = std::clamp(y, 0.0f, static_cast<float>(H - 1));
        int i = static_cast<int>(x), j = static_cast<int>(y);
        float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
        T a = at(f, i, j, W, H), b = at(f, i + 1, j, W, H), c = at(f, i, j + 1, W, H), d = at(f, i + 1, j + 1, W, H);
        return lerp(lerp(a, b, fx), lerp(c, d, fx), fy);
    }
    static V2 lerp(V2 a, V2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
    static engine::Color lerp(engine::Color a, engine::Color b, float t) { return a + (b - a) * t; }

    void step(const FluidStep& s) {
        std::vector<V2> v2(v1.size());
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                V2 u = v1[static_cast<std::size_t>(j * nx + i)];
                v2[static_cast<std::size_t>(j * nx + i)] =
                    bilinear(v1, static_cast<float>(i) - u.x * s.dt * ny, static_cast<float>(j) - u.y * s.dt * ny, nx, ny);
            }
        std::vector<V2> b = v2;
        for (int k = 0; k < 2 * s.jacobiRounds; ++k) {
            std::vector<V2> out(v2.size());
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    V2 l = at(v2, i - 1, j, nx, ny), r = at(v2, i + 1, j, nx, ny), d = at(v2, i, j - 1, nx, ny),
                       t = at(v2, i, j + 1, nx, ny), c = b[static_cast<std::size_t>(j * nx + i)];
                    out[static_cast<std::size_t>(j * nx + i)] = {
                        (l.x + r.x + d.x + t.x + s.diffuseAlpha * c.x) / s.diffuseBeta,
                        (l.y + r.y + d.y + t.y + s.diffuseAlpha * c.y) / s.diffuseBeta};
                }
            v2 = out;
        }
        std::vector<V2> v3(v2.size());
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                float dx = (i + 0.5f) / nx - 0.5f - s.forceOrigin.x, dy = (j + 0.5f) / ny - 0.5f - s.forceOrigin.y;
                float wgt = std::exp(-s.forceExponent * std::sqrt(dx * dx + dy * dy));
                V2 x = v2[static_cast<std::size_t>(j * nx + i)];
                v3[static_cast<std::size_t>(j * nx + i)] = {x.x + s.forceVector.x * wgt, x.y + s.forceVector.y * wgt};
            }
        std::vector<float> div(v3.size());
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                div[static_cast<std::size_t>(j * nx + i)] =
                    ((at(v3, i + 1, j, nx, ny).x - at(v3, i - 1, j, nx, ny).x) +
                     (at(v3, i, j + 1, nx, ny).y - at(v3, i, j - 1, nx, ny).y)) * ny / 2.0f;
        std::fill(p.begin(), p.end(), 0.0f);
        for (int k = 0; k < 2 * s.jacobiRounds; ++k) {
            std::vector<float> out(p.size());
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    out[static_cast<std::size_t>(j * nx + i)] =
                        (at(p, i - 1, j, nx, ny) + at(p, i + 1, j, nx, ny) + at(p, i, j - 1, nx, ny) +
                         at(p, i, j + 1, nx, ny) + s.pressureAlpha * div[static_cast<std::size_t>(j * nx + i)]) /
                        s.pressureBeta;
            p = out;
        }
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                V2 x = v3[static_cast<std::size_t>(j * nx + i)];
                v1[static_cast<std::size_t>(j * nx + i)] = {
                    x.x - (at(p, i + 1, j, nx, ny) - at(p, i - 1, j, nx, ny)) * ny / 2.0f,
                    x.y - (at(p, i, j + 1, nx, ny) - at(p, i, j - 1, nx, ny)) * ny / 2.0f};
            }
        std::vector<engine::Color> next(dye.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
                V2 vel = bilinear(v1, u * nx - 0.5f, v * ny - 0.5f, nx, ny);
                engine::Color c = bilinear(dye, x - vel.x * s.dt * ny / nx * w, y - vel.y * s.dt * h, w, h);
                float dx = u - 0.5f - s.dyeOrigin.x, dy = v - 0.5f - s.dyeOrigin.y;
                float wgt = std::clamp(std::exp(-s.forceExponent * std::sqrt(dx * dx + dy * dy)), 0.0f, 1.0f);
                next[static_cast<std::size_t>(y * w + x)] = lerp(c, s.injectionColor, wgt);
            }
        dye = next;
    }
};

void BM_FluidStepPlainReference(benchmark::State& state) {
    FluidGrid g = FluidGrid::make(512, 512, 512);
    Plain plain(g);
    int k = 0;
    for (auto _ : state) plain.step(benchStep(g, k++));
}
BENCHMARK(BM_FluidStepPlainReference)->Unit(benchmark::kMillisecond)->Iterations(10);

// threads: 1 (one thread) or 0 (the shared pool).
void BM_FluidStepCpu(benchmark::State& state) {
    FluidGrid g = FluidGrid::make(512, 512, 512);
    StableFluids::CpuFluidSolver solver(g, static_cast<int>(state.range(0)));
    int k = 0;
    for (int i = 0; i < 5; ++i) solver.step(benchStep(g, k++));
    for (auto _ : state) solver.step(benchStep(g, k++));
}
BENCHMARK(BM_FluidStepCpu)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(40);

// range(0): 0 half storage, 1 float storage. Wall time per step, the device waited for every step.
void BM_FluidStepGpu(benchmark::State& state) {
    std::string err;
    auto context = engine::OffscreenContext::create(&err);
    std::unique_ptr<engine::GlBackend> gl;
    if (context) gl = engine::GlBackend::create(engine::GlBackend::Target::Offscreen, &err);
    if (!gl) {
        state.SkipWithError(("no offscreen OpenGL here: " + err).c_str());
        return;
    }
    engine::Graphics::setBackend(std::move(gl));
    {
        FluidGrid g = FluidGrid::make(512, 512, 512);
        const auto storage = state.range(0) ? StableFluids::GpuFluidSolver::Storage::Float
                                            : StableFluids::GpuFluidSolver::Storage::Half;
        auto solver = StableFluids::GpuFluidSolver::create(g, "shaders/stable_fluids", "shaders/dye_sheet", &err, storage);
        if (!solver) {
            state.SkipWithError(err.c_str());
        } else {
            int k = 0;
            for (int i = 0; i < 5; ++i) solver->step(benchStep(g, k++));
            solver->finish();
            for (auto _ : state) {
                solver->step(benchStep(g, k++));
                solver->finish();
            }
            state.counters["passes"] = solver->lastPassCount();
            state.SetLabel(context->description());
        }
    }
    engine::Graphics::setBackend(nullptr);
}
BENCHMARK(BM_FluidStepGpu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The race's surface (48-cell grid under a 128 x 128 dye).
void BM_FluidStepRaceSize(benchmark::State& state) {
    FluidGrid g = FluidGrid::make(48, 128, 128);
    StableFluids::CpuFluidSolver solver(g, 0);
    int k = 0;
    for (auto _ : state) {
        FluidStep s = benchStep(g, k++);
        s.forceExponent = 50;
        solver.step(s);
    }
}
BENCHMARK(BM_FluidStepRaceSize)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
