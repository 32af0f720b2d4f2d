// Scene teardown: destroying a scene of many root objects costs time linear in their number.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/core/Scene.h"

using namespace engine;

namespace {

void BM_SceneTeardownRoots(benchmark::State& state) {
    const int roots = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>("bench", true);
        for (int i = 0; i < roots; ++i) scene->createObject("root");
        state.ResumeTiming();
        scene.reset();
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_SceneTeardownRoots)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
