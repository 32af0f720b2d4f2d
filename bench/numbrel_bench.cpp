// The merge box at its fullest: 22 blocks stacking and merging in a box the finger keeps swaying,
// refilled after every merge. Frame cost including the physics step; reports the median frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "framework/loop/GlobalData.h"
#include "games/stacking/numbrel/Board.h"
#include "games/stacking/numbrel/Game.h"
#include "games/stacking/numbrel/NumbrelMain.h"
#include "platform/core/Random.h"
#include "platform/testing/Harness.h"

namespace {

void BM_NumbrelFullBox(benchmark::State& state) {
    numbrel::registerGame();
    engine::testing::Harness h;
    // Pairs of equal numbers, so that blocks merge as they pile up.
    std::vector<std::int64_t> board;
    for (int i = 0; i < numbrel::kMaxBlocks; ++i) board.push_back(std::int64_t{2} << (i / 2 % 6));
    GlobalData::setInt("current_level", 40);
    GlobalData::setString("level_elements", numbrel::encodeBoard(board));
    if (!h.load("numbrel/scene")) {
        state.SkipWithError(h.loadError().c_str());
        return;
    }
    h.step();
    auto* main = h.component<numbrel::NumbrelMain>("Canvas");
    engine::GameObject* play = h.scene().findPath("world/ui/btn_play");
    main->onBtnClicked(play);
    h.stepUntil([&] { return main->_mode == 2; }, 900);
    engine::Random::initState(5);

    h.press({270, 300});
    long frame = 0;
    long refills = 0;
    auto topUp = [&] {
        while (main->elements().size() < static_cast<std::size_t>(numbrel::kMaxBlocks)) {
            main->createElement(std::int64_t{2} << engine::Random::range(0, 4));
            ++refills;
        }
    };
    auto sway = [&] {
        ++frame;
        h.moveTo({270 + 40 * std::sin(static_cast<float>(frame) * 0.05f), 300});
    };
    for (int i = 0; i < 120; ++i) {
        topUp();
        sway();
        h.step();
    }

    std::vector<double> ms;
    refills = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        topUp();
        sway();
        h.step();
        auto t1 = std::chrono::steady_clock::now();
        double d = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(d);
        ms.push_back(d * 1000.0);
    }
    if (!ms.empty()) {
        std::nth_element(ms.begin(), ms.begin() + static_cast<long>(ms.size() / 2), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
    }
    state.counters["blocks"] = static_cast<double>(main->elements().size());
    // Every refill replaces a block a merge removed.
    state.counters["merges"] = static_cast<double>(refills);
}
BENCHMARK(BM_NumbrelFullBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1200);

}  // namespace
