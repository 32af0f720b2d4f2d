// Per level of every landed scene: a headless frame while the level plays (with the heap allocations it
// makes), and the level's set-up (the controller building the level again, as a restart does).
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_count.h"
#include "thread_clock.h"
#include "demos/template/TemplateDemoMain.h"
#include "framework/loop/GlobalData.h"
#include "games/runners/kelvorrun/KelvorRunMain.h"
#include "games/stacking/numbrel/NumbrelMain.h"
#include "platform/assets/Resources.h"
#include "platform/testing/Harness.h"

namespace {

struct Playing {
    engine::testing::Harness h;
    bool ok = false;
    std::string error;
};

template <class Main>
Main* findMain(engine::testing::Harness& h) {
    for (engine::GameObject* g : h.scene().rootObjects())
        if (auto* m = g->getComponentInChildren<Main>(true)) return m;
    return nullptr;
}

// Loads `scene` at `level`, presses `start` (a button's path, or empty for a tap at the screen centre)
// and lets the level run for half a second.
bool startLevel(engine::testing::Harness& h, const char* scene, const char* start, int level, std::string& error) {
    GlobalData::setInt("current_level", level);
    if (!h.load(scene)) {
        error = h.loadError();
        return false;
    }
    h.step(5);
    engine::Vector2 p(270, 480);
    if (*start)
        if (engine::GameObject* b = h.find(start))
            if (auto sp = h.screenPointOf(*b)) p = *sp;
    h.tap(p);
    h.step(30);
    return true;
}

void frame(benchmark::State& state, const char* scene, const char* start) {
    engine::testing::Harness h;
    std::string error;
    if (!startLevel(h, scene, start, static_cast<int>(state.range(0)), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["objects"] = h.scene().objectCount();
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        std::uint64_t before = bench::allocationCount();
        bench::traceAllocations(true);
        h.step();
        bench::traceAllocations(false);
        allocs += bench::allocationCount() - before;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// One timed set-up (a function of its own, so that a profiler can count just these).
template <class Main>
[[gnu::noinline]] void timedSetUp(Main& main) {
    main.initLevel();
}

template <class Main>
void setUp(benchmark::State& state, const char* scene, const char* start) {
    engine::testing::Harness h;
    std::string error;
    if (!startLevel(h, scene, start, static_cast<int>(state.range(0)), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Main* main = findMain<Main>(h);
    if (!main) {
        state.SkipWithError("no controller");
        return;
    }
    // A controller may pick its own level at start: each set-up builds the level asked for, once first
    // untimed (reading its templates).
    GlobalData::setInt("current_level", static_cast<int>(state.range(0)));
    main->_ignoreInitLevelCount = 0;
    main->initLevel();
    h.step();
    const int parsesBefore = engine::Resources::templateParseCount();
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        main->_ignoreInitLevelCount = 0;
        std::uint64_t before = bench::allocationCount();
        bench::traceAllocations(true);
        double t0 = bench::threadSeconds();
        timedSetUp(*main);
        state.SetIterationTime(bench::threadSeconds() - t0);
        bench::traceAllocations(false);
        allocs += bench::allocationCount() - before;
        h.step();  // the deferred destroys of the level before
    }
    state.counters["objects"] = h.scene().objectCount();
    state.counters["allocs_per_setup"] =
        static_cast<double>(allocs) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    // Templates read from their files during the set-ups (0 once the level's templates are cached).
    state.counters["template_parses"] = engine::Resources::templateParseCount() - parsesBefore;
}

void BM_TemplateLevelFrame(benchmark::State& s) { frame(s, "template/scene", ""); }
BENCHMARK(BM_TemplateLevelFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Iterations(300);
void BM_KelvorRunLevelFrame(benchmark::State& s) { frame(s, "kelvorrun/scene", "Canvas/normal/btn_play"); }
BENCHMARK(BM_KelvorRunLevelFrame)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond)->Iterations(300);
void BM_NumbrelLevelFrame(benchmark::State& s) { frame(s, "numbrel/scene", "world/ui/btn_play"); }
BENCHMARK(BM_NumbrelLevelFrame)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_TemplateLevelSetUp(benchmark::State& s) { setUp<templatedemo::TemplateDemoMain>(s, "template/scene", ""); }
BENCHMARK(BM_TemplateLevelSetUp)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
void BM_KelvorRunLevelSetUp(benchmark::State& s) {
    setUp<kelvorrun::KelvorRunMain>(s, "kelvorrun/scene", "Canvas/normal/btn_play");
}
BENCHMARK(BM_KelvorRunLevelSetUp)->DenseRange(0, 5)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
void BM_NumbrelLevelSetUp(benchmark::State& s) { setUp<numbrel::NumbrelMain>(s, "numbrel/scene", "world/ui/btn_play"); }
BENCHMARK(BM_NumbrelLevelSetUp)->Arg(0)->Arg(40)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
