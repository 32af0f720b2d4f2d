// Whole-scene frame cost: one headless frame (no drawing) of a game scene while its level plays.
#include <benchmark/benchmark.h>

#include "demos/Demos.h"
#include "games/growth/sapworth/Game.h"
#include "games/runners/fistrel/Game.h"
#include "games/runners/kelvorrun/Game.h"
#include "platform/testing/Harness.h"

namespace {

// Loads a scene, presses `start` (a button's path, or empty for a tap at the screen centre), then measures frames.
void runScene(benchmark::State& state, const char* scene, const char* start) {
    demos::registerDemos();
    fistrel::registerGame();
    kelvorrun::registerGame();
    engine::testing::Harness h;
    if (!h.load(scene)) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.step(5);
    engine::Vector2 p(270, 480);
    if (*start)
        if (engine::GameObject* b = h.find(start))
            if (auto sp = h.screenPointOf(*b)) p = *sp;
    h.tap(p);
    h.step(30);
    for (auto _ : state) h.step();
}

void BM_TemplateSceneFrame(benchmark::State& state) { runScene(state, "template/scene", ""); }
BENCHMARK(BM_TemplateSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_KelvorRunSceneFrame(benchmark::State& state) { runScene(state, "kelvorrun/scene", "Canvas/normal/btn_play"); }
BENCHMARK(BM_KelvorRunSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The duel's race: pickups, the rival's first flight with its balloons and ropes, the player at the hurdle.
void BM_FistrelSceneFrame(benchmark::State& state) { runScene(state, "fistrel/scene", "Canvas/main/btn_play"); }
BENCHMARK(BM_FistrelSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The pruning game with its tree grown to the branch limit: every growing branch rebuilds its mesh and
// sways each frame.
void BM_SapworthSceneFrame(benchmark::State& state) {
    sapworth::registerGame();
    engine::testing::Harness h(540, 960, 4);
    if (!h.load("sapworth/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.stepSeconds(20);
    for (auto _ : state) h.step();
}
BENCHMARK(BM_SapworthSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
