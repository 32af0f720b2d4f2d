// The procedural tree in the pruning game's level: a whole frame while the tree grows (every growing
// branch rebuilds its tube mesh), and one swipe-triangle cut across a grown tree.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "games/growth/procedural/Bezier3D.h"
#include "games/growth/procedural/TTtree.h"
#include "games/growth/sapworth/Game.h"
#include "games/growth/sapworth/SapworthMain.h"
#include "platform/testing/Harness.h"

namespace {

using Clock = std::chrono::steady_clock;

sapworth::SapworthMain* startLevel(engine::testing::Harness& h) {
    sapworth::registerGame();
    if (!h.load("sapworth/scene")) return nullptr;
    h.step();
    auto* main = h.component<sapworth::SapworthMain>("Canvas/controller");
    if (!main) return nullptr;
    h.stepUntil([&] { return main->tree && main->tree->updateFlag; }, 600);
    return main;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Frames from the first growth step until the tree stops or reaches its branch limit; each
// iteration grows one tree from seed to full, frame by frame.
void BM_TreeGrowthFrame(benchmark::State& state) {
    std::vector<double> frames;
    std::size_t branches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::testing::Harness h(540, 960, 4);
        auto* main = startLevel(h);
        if (!main) {
            state.SkipWithError("no level");
            return;
        }
        procedural::TTtree* tree = main->tree.get();
        state.ResumeTiming();
        for (int i = 0; i < 60 * 30; ++i) {
            auto t0 = Clock::now();
            h.step();
            frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            if (tree->isAllBranchStopped || static_cast<int>(tree->branchs.size()) >= tree->branchLimit) break;
        }
        branches = tree->branchs.size();
    }
    state.counters["median_frame_us"] = median(frames);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["branches"] = static_cast<double>(branches);
}
BENCHMARK(BM_TreeGrowthFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// One triangle across the trunk of a grown tree: every branch tested, the trunk cut, its crown falls.
void BM_TreeTriangleCut(benchmark::State& state) {
    std::vector<double> cuts;
    int cut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::testing::Harness h(540, 960, 4);
        auto* main = startLevel(h);
        if (!main) {
            state.SkipWithError("no level");
            return;
        }
        procedural::TTtree* tree = main->tree.get();
        h.stepUntil([&] { return tree->isAllBranchStopped || static_cast<int>(tree->branchs.size()) >= tree->branchLimit; },
                    60 * 30);
        const engine::Vector3 mid(0, 0.7f, 0);
        state.ResumeTiming();
        auto t0 = Clock::now();
        cut = tree->cutByTriangle(mid + engine::Vector3(0, 0, -20), mid + engine::Vector3(-2, 0, 20),
                                  mid + engine::Vector3(2, 0, 20));
        cuts.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["median_cut_us"] = median(cuts);
    state.counters["fell"] = cut;
}
BENCHMARK(BM_TreeTriangleCut)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
