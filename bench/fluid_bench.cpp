// One step of the dye surface's solver at 512 x 512 (84 grid passes and the dye pass): the CPU back end
// on its thread pool and on one thread, and the GPU back end on the offscreen OpenGL context (half and
// float storage, waiting for the device at every step so the time is the real one), against the plain
// single-threaded solver of PlainFluidSolver.h (the same kernels, interleaved vectors, an exp per cell
// and a new vector per pass).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "games/growth/procedural/CpuFluidSolver.h"
#include "games/growth/procedural/FluidJelly.h"
#include "games/growth/procedural/GpuFluidSolver.h"
#include "games/growth/procedural/PlainFluidSolver.h"
#include "platform/render/GlBackend.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderBackend.h"

namespace {

using StableFluids::FluidGrid;
using StableFluids::FluidStep;

FluidStep benchStep(const FluidGrid& g, int k) {
    FluidStep s = StableFluids::stepWeights(g.ny, 1 / 60.0f, 1e-6f);
    const float a = 0.1f * static_cast<float>(k);
    s.forceOrigin = s.dyeOrigin = engine::Vector2(0.3f * std::cos(a), 0.3f * std::sin(a));
    s.forceVector = engine::Vector2(std::cos(3 * a), std::sin(3 * a)) * 7.5f;
    s.injectionColor = engine::Color(1, 0.2f, 0.1f, 1);
    return s;
}

void BM_FluidStepPlainReference(benchmark::State& state) {
    FluidGrid g = FluidGrid::make(512, 512, 512);
    StableFluids::PlainFluidSolver plain(g);
    int k = 0;
    for (auto _ : state) plain.step(benchStep(g, k++));
}
BENCHMARK(BM_FluidStepPlainReference)->Unit(benchmark::kMillisecond)->Iterations(10);

// threads: 1 (one thread) or 0 (the shared pool).
void BM_FluidStepCpu(benchmark::State& state) {
    FluidGrid g = FluidGrid::make(512, 512, 512);
    StableFluids::CpuFluidSolver solver(g, static_cast<int>(state.range(0)));
    int k = 0;
    // As in raceSizeSteps below: each thread's scratch rows are made the first time it runs a pass of
    // their kind, and which thread runs which share of a step changes from step to step.
    for (int i = 0; i < 20; ++i) solver.step(benchStep(g, k++));
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) solver.step(benchStep(g, k++));
    state.counters["allocs"] = static_cast<double>(bench::allocationCount() - before);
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

// The race's surface (48-cell grid under a 128 x 128 dye), on the shared pool and on one thread.
void raceSizeSteps(benchmark::State& state, int threads) {
    FluidGrid g = FluidGrid::make(48, 128, 128);
    StableFluids::CpuFluidSolver solver(g, threads);
    int k = 0;
    auto step = [&] {
        FluidStep s = benchStep(g, k++);
        s.forceExponent = 50;
        solver.step(s);
    };
    // Each thread's scratch rows are made the first time it runs a pass of their kind; a pool thread may
    // meet one only a few steps in.
    for (int i = 0; i < 20; ++i) step();
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) step();
    state.counters["allocs"] = static_cast<double>(bench::allocationCount() - before);
}
void BM_FluidStepRaceSize(benchmark::State& state) { raceSizeSteps(state, 0); }
BENCHMARK(BM_FluidStepRaceSize)->Unit(benchmark::kMicrosecond)->Iterations(500);
void BM_FluidStepRaceSizeOneThread(benchmark::State& state) { raceSizeSteps(state, 1); }
BENCHMARK(BM_FluidStepRaceSizeOneThread)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
