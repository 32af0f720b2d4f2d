// Per level of every landed scene: a headless frame while the level plays (with the heap allocations it
// makes), and the level's set-up (the controller building the level again, as a restart does).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "alloc_count.h"
#include "frame_measure.h"
#include "thread_clock.h"
#include "demos/template/TemplateDemoMain.h"
#include "framework/loop/GlobalData.h"
#include "games/growth/murrelin/MurrelinMain.h"
#include "games/growth/sapworth/SapworthMain.h"
#include "games/growth/stompery/Stompery.h"
#include "games/management/haulden/HauldenMain.h"
#include "games/puzzle/decalmo/DecalmoMain.h"
#include "games/puzzle/parvish/ParvishMain.h"
#include "games/puzzle/scourby/ScourbyMain.h"
#include "games/runners/fistrel/FistrelMain.h"
#include "games/runners/kelvorrun/KelvorRunMain.h"
#include "games/runners/pondrel/Pondrel.h"
#include "games/runners/tamblin/TamblinMain.h"
#include "games/shooting/carvenne/CarvenneMain.h"
#include "games/shooting/popwick/Popwick.h"
#include "games/stacking/numbrel/NumbrelMain.h"
#include "games/stacking/plonkit/PlonkitMain.h"
#include "games/stacking/quibbet/Quibbet.h"
#include "games/stacking/tottlen/TottlenMain.h"
#include "games/timing/jivorin/JivorinMain.h"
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

// Called after the scene has started, before `start` is pressed, so that the press builds `level`.
using BeforePress = void (*)(engine::testing::Harness&, int level);

// Loads `scene` at `level`, presses `start` (a button's path, or empty for a tap at the screen centre)
// and lets the level run for half a second.
bool startLevel(engine::testing::Harness& h, const char* scene, const char* start, int level, std::string& error,
                BeforePress beforePress = nullptr) {
    GlobalData::setInt("current_level", level);
    if (!h.load(scene)) {
        error = h.loadError();
        return false;
    }
    h.step(5);
    if (beforePress) beforePress(h, level);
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
    bench::measureFrames(state, h);
}

// The runner's controller stores a level of its own at start and keeps the level it built then for the
// first press: the level is stored again and that press builds it anew.
void kelvorRunLevel(engine::testing::Harness& h, int level) {
    GlobalData::setInt("current_level", level);
    if (auto* main = findMain<kelvorrun::KelvorRunMain>(h)) main->_ignoreInitLevelCount = 0;
}

void kelvorRunFrame(benchmark::State& state) {
    engine::testing::Harness h;
    std::string error;
    const int level = static_cast<int>(state.range(0));
    if (!startLevel(h, "kelvorrun/scene", "Canvas/normal/btn_play", level, error, &kelvorRunLevel)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto* main = findMain<kelvorrun::KelvorRunMain>(h);
    if (!main || main->_level != level) {
        state.SkipWithError("the level played is not the one asked for");
        return;
    }
    state.counters["objects"] = h.scene().objectCount();
    bench::measureFrames(state, h);
}

// The call that builds a controller's level again, found in the loaded scene; empty without a controller.
using SetUpCall = std::function<void()>;
using FindSetUp = SetUpCall (*)(engine::testing::Harness&);

template <class Main>
SetUpCall initLevelOf(engine::testing::Harness& h) {
    Main* main = findMain<Main>(h);
    if (!main) return {};
    return [main] {
        main->_ignoreInitLevelCount = 0;
        main->initLevel();
    };
}

// One timed set-up (a function of its own, so that a profiler can count just these).
[[gnu::noinline]] void timedSetUp(const SetUpCall& setUp) { setUp(); }

// Times `setUp` once per iteration (thread time), with the heap allocations and template reads it makes.
// The level is built once first, untimed (reading its templates).
void measureSetUps(benchmark::State& state, engine::testing::Harness& h, const SetUpCall& setUp) {
    setUp();
    h.step();
    const int parsesBefore = engine::Resources::templateParseCount();
    std::uint64_t allocs = 0;
    double firstFrames = 0;
    for (auto _ : state) {
        std::uint64_t before = bench::allocationCount();
        bench::traceAllocations(true);
        double t0 = bench::threadSeconds();
        timedSetUp(setUp);
        state.SetIterationTime(bench::threadSeconds() - t0);
        bench::traceAllocations(false);
        allocs += bench::allocationCount() - before;
        const double f0 = bench::threadSeconds();
        h.step();  // the deferred destroys of the level before
        firstFrames += bench::threadSeconds() - f0;
    }
    state.counters["objects"] = h.scene().objectCount();
    // The frame after a set-up: what the set-up left for it (starts, layout, deferred destroys), in µs.
    state.counters["first_frame_us"] = bench::perIteration(state, firstFrames * 1e6);
    state.counters["allocs_per_setup"] = bench::perIteration(state, static_cast<double>(allocs));
    // Templates read from their files during the set-ups (0 once the level's templates are cached).
    state.counters["template_parses"] = engine::Resources::templateParseCount() - parsesBefore;
}

template <class Main>
void setUp(benchmark::State& state, const char* scene, const char* start) {
    engine::testing::Harness h;
    std::string error;
    if (!startLevel(h, scene, start, static_cast<int>(state.range(0)), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SetUpCall call = initLevelOf<Main>(h);
    if (!call) {
        state.SkipWithError("no controller");
        return;
    }
    // A controller may pick its own level at start: each set-up builds the level asked for.
    GlobalData::setInt("current_level", static_cast<int>(state.range(0)));
    measureSetUps(state, h, call);
}

void BM_TemplateLevelFrame(benchmark::State& s) { frame(s, "template/scene", ""); }
BENCHMARK(BM_TemplateLevelFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Iterations(300);
void BM_KelvorRunLevelFrame(benchmark::State& s) { kelvorRunFrame(s); }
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

// The set-up of every other game with a level loop, at its heaviest level (the one its frame case plays).
// The level is stored again after the scene has started, since most controllers store level 0 at start.
struct SetUpCase {
    const char* game;
    const char* scene;
    const char* start;  // as startLevel
    int level;
    FindSetUp find;
};

// The shooter builds its four stages (here with stage 9, the most attackers) on every set-up.
SetUpCall popwickStages(engine::testing::Harness& h) {
    auto* main = findMain<popwick::Popwick>(h);
    if (!main) return {};
    return [main] {
        main->_skipCreateStageCount = 0;
        main->_skipRandomStageCount = 0;
        main->initLevel();
    };
}

// The duel has one race; its set-up makes the two runners again.
SetUpCall fistrelRace(engine::testing::Harness& h) {
    auto* main = findMain<fistrel::FistrelMain>(h);
    if (!main) return {};
    return [main] { main->initData(); };
}

const SetUpCase kSetUpCases[] = {
    {"Sapworth", "sapworth/scene", "", 0, &initLevelOf<sapworth::SapworthMain>},
    {"Tottlen", "tottlen/scene", "", 2, &initLevelOf<tottlen::TottlenMain>},
    {"Popwick", "popwick/scene", "", 8, &popwickStages},
    {"Fistrel", "fistrel/scene", "Canvas/main/btn_play", 0, &fistrelRace},
    {"Haulden", "haulden/scene", "", 7, &initLevelOf<haulden::HauldenMain>},
    {"Stompery", "stompery/scene", "", 8, &initLevelOf<stompery::Stompery>},
    {"Pondrel", "pondrel/scene", "", 2, &initLevelOf<pondrel::Pondrel>},
    {"Scourby", "scourby/scene", "", 2, &initLevelOf<scourby::ScourbyMain>},
    {"Parvish", "parvish/scene", "", 0, &initLevelOf<parvish::ParvishMain>},
    {"Jivorin", "jivorin/scene", "", 2, &initLevelOf<jivorin::JivorinMain>},
    {"Quibbet", "quibbet/scene", "", 2, &initLevelOf<quibbet::Quibbet>},
    {"Decalmo", "decalmo/scene", "", 34, &initLevelOf<decalmo::DecalmoMain>},
    {"Carvenne", "carvenne/scene", "", 2, &initLevelOf<carvenne::CarvenneMain>},
    {"Plonkit", "plonkit/scene", "", 2, &initLevelOf<plonkit::PlonkitMain>},
    {"Murrelin", "murrelin/scene", "", 2, &initLevelOf<murrelin::MurrelinMain>},
    {"Tamblin", "tamblin/scene", "", 5, &initLevelOf<tamblin::TamblinMain>},
};

void gameSetUp(benchmark::State& state, const SetUpCase& c) {
    engine::testing::Harness h;
    std::string error;
    if (!startLevel(h, c.scene, c.start, c.level, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SetUpCall call = c.find(h);
    if (!call) {
        state.SkipWithError("no controller");
        return;
    }
    GlobalData::setInt("current_level", c.level);
    measureSetUps(state, h, call);
}

const bool kSetUpsRegistered = [] {
    for (const SetUpCase& c : kSetUpCases) {
        const std::string name = std::string("BM_") + c.game + "LevelSetUp";
        benchmark::RegisterBenchmark(name.c_str(), [&c](benchmark::State& s) { gameSetUp(s, c); })
            ->Arg(c.level)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(50);
    }
    return true;
}();

}  // namespace
