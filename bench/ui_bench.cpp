// UI frame costs in a scene like a runner level: 100 walls of three world-space canvases (a label each)
// under one level object, among plain siblings, plus a scaled overlay canvas with a score label.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/UiDrawList.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDraw.h"

using namespace engine;

namespace {

constexpr int kWalls = 100;
constexpr int kCanvasesPerWall = 3;

Text* label(Scene& scene, GameObject& parent, const std::string& text, int fontSize) {
    GameObject* g = scene.createObject("label", &parent.transform());
    auto* rt = g->addComponent<RectTransform>();
    rt->setSizeDelta({500, 110});
    auto* t = g->addComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    t->raycastTarget = false;
    return t;
}

struct UiLevel {
    engine::testing::Harness h;
    std::vector<Canvas*> worldCanvases;
    Text* score = nullptr;

    UiLevel() {
        Scene& s = h.scene();
        GameObject* cam = s.createObject("Main Camera");
        cam->addComponent<Camera>();
        cam->transform().setPosition({0, 5, -10});

        GameObject* level = s.createObject("level");
        for (int w = 0; w < kWalls; ++w) {
            GameObject* wall = s.createObject("wall_" + std::to_string(w), &level->transform());
            wall->transform().setLocalPosition({0, 0, 20.0f * static_cast<float>(w)});
            s.createObject("road", &level->transform());
            for (int c = 0; c < kCanvasesPerWall; ++c) {
                GameObject* ui = s.createObject("ui_" + std::to_string(c), &wall->transform());
                ui->transform().setLocalPosition({-1.26f + 1.26f * static_cast<float>(c), 3.2f, 0});
                ui->transform().setLocalScale(Vector3(0.01f));
                ui->addComponent<RectTransform>()->setSizeDelta({500, 110});
                auto* canvas = ui->addComponent<Canvas>();
                canvas->renderMode = RenderMode::WorldSpace;
                worldCanvases.push_back(canvas);
                label(s, *ui, "x" + std::to_string(c + 1), 90);
            }
        }

        GameObject* hud = s.createObject("Canvas");
        hud->addComponent<Canvas>();
        auto* scaler = hud->addComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1080, 1920};
        score = label(s, *hud, "0", 60);
        h.step();
    }
};

void setCounters(benchmark::State& state) {
    state.counters["canvases"] = kWalls * kCanvasesPerWall + 1;
}

// A frame in which nothing in the UI changes.
void BM_UiFrameIdle(benchmark::State& state) {
    UiLevel level;
    for (auto _ : state) level.h.step();
    setCounters(state);
}
BENCHMARK(BM_UiFrameIdle)->Unit(benchmark::kMicrosecond);

// The frame plus building the UI draw list, as a rendered frame does.
void BM_UiFrameIdleWithDrawList(benchmark::State& state) {
    UiLevel level;
    UiDrawList list;
    for (auto _ : state) {
        level.h.step();
        list.quads.clear();
        buildUiDrawList(level.h.scene(), list);
        benchmark::DoNotOptimize(list.quads.data());
    }
    setCounters(state);
    state.counters["quads"] = static_cast<double>(list.quads.size());
}
BENCHMARK(BM_UiFrameIdleWithDrawList)->Unit(benchmark::kMicrosecond);

// A frame that updates the score label (text changes, no change to the canvas order).
void BM_UiFrameScoreChanges(benchmark::State& state) {
    UiLevel level;
    int n = 0;
    for (auto _ : state) {
        level.score->text = std::to_string(++n);
        level.h.step();
    }
    setCounters(state);
}
BENCHMARK(BM_UiFrameScoreChanges)->Unit(benchmark::kMicrosecond);

// A frame in which one wall canvas changes its sorting order, so the drawing order is worked out again.
void BM_UiFrameOrderChanges(benchmark::State& state) {
    UiLevel level;
    int n = 0;
    for (auto _ : state) {
        Canvas* c = level.worldCanvases[static_cast<std::size_t>(n % kWalls * kCanvasesPerWall)];
        c->sortingOrder = c->sortingOrder == 0 ? 1 : 0;
        ++n;
        level.h.step();
    }
    setCounters(state);
}
BENCHMARK(BM_UiFrameOrderChanges)->Unit(benchmark::kMicrosecond);

// A frame in which one wall is switched off, or back on.
void BM_UiFrameWallToggles(benchmark::State& state) {
    UiLevel level;
    int n = 0;
    for (auto _ : state) {
        Canvas* c = level.worldCanvases[static_cast<std::size_t>(n / 2 % kWalls * kCanvasesPerWall)];
        GameObject& wall = c->transform().parent()->gameObject();
        wall.setActive(!wall.activeSelf());
        ++n;
        level.h.step();
    }
    setCounters(state);
}
BENCHMARK(BM_UiFrameWallToggles)->Unit(benchmark::kMicrosecond);

}  // namespace
