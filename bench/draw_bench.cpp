// A drawn frame of each landed scene while its level plays, on the offscreen GL context: the frame's
// cost on the main thread (its own CPU time; the GL driver may draw on threads of its own).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "thread_clock.h"
#include "platform/render/GlBackend.h"
#include "platform/render/OffscreenContext.h"
#include "platform/render/RenderBackend.h"
#include "platform/render/RenderSystem.h"
#include "platform/testing/Harness.h"
#include "platform/ui/UiDraw.h"

namespace {

// One measured frame, kept out of line so that a profiler can count it alone (--toggle-collect).
[[gnu::noinline]] void measuredFrame(engine::testing::Harness& h) { h.step(); }

void drawnFrame(benchmark::State& state, const char* scene, const char* start, bool batching = true) {
    std::string err;
    auto context = engine::OffscreenContext::create(&err);
    std::unique_ptr<engine::GlBackend> gl;
    if (context) gl = engine::GlBackend::create(engine::GlBackend::Target::Offscreen, &err);
    if (!gl) {
        state.SkipWithError(("no offscreen drawing here: " + err).c_str());
        return;
    }
    gl->setBatching(batching);
    engine::GlBackend* backend = gl.get();
    engine::Graphics::setBackend(std::move(gl));
    {
        engine::testing::Harness h;
        if (!h.load(scene)) {
            state.SkipWithError(h.loadError().c_str());
        } else {
            h.step(5);
            engine::Vector2 p(270, 480);
            if (*start)
                if (engine::GameObject* b = h.find(start))
                    if (auto sp = h.screenPointOf(*b)) p = *sp;
            h.tap(p);
            h.step(30);
            h.scene().system<engine::RenderSystem>();
            h.engine().setRenderEnabled(true);
            h.step(3);
            double own = 0;
            for (auto _ : state) {
                double t0 = bench::threadSeconds();
                measuredFrame(h);
                own += bench::threadSeconds() - t0;
            }
            state.counters["main_thread_ms"] =
                own * 1000.0 / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
            const engine::DrawStats& st = backend->lastFrameStats();
            state.counters["draw_calls"] = st.drawCalls;
            state.counters["ui_draw_calls"] = st.uiDrawCalls;
            state.counters["instanced"] = st.batchedInstances;
            state.counters["ui_graphics"] = engine::lastUiDrawStats().graphics;
            state.counters["ui_rebuilt"] = engine::lastUiDrawStats().rebuilt;
            state.counters["ui_uploaded"] = st.uiQuadsUploaded;
        }
        h.engine().setRenderEnabled(false);
    }
    engine::Graphics::setBackend(nullptr);
}

void BM_TemplateDrawnFrame(benchmark::State& s) { drawnFrame(s, "template/scene", ""); }
BENCHMARK(BM_TemplateDrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(60);
void BM_KelvorRunDrawnFrame(benchmark::State& s) { drawnFrame(s, "kelvorrun/scene", "Canvas/normal/btn_play"); }
BENCHMARK(BM_KelvorRunDrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(60);
// The same frame with every command drawn on its own, for comparison.
void BM_KelvorRunDrawnFrameUnbatched(benchmark::State& s) {
    drawnFrame(s, "kelvorrun/scene", "Canvas/normal/btn_play", false);
}
BENCHMARK(BM_KelvorRunDrawnFrameUnbatched)->Unit(benchmark::kMillisecond)->Iterations(60);
void BM_NumbrelDrawnFrame(benchmark::State& s) { drawnFrame(s, "numbrel/scene", "world/ui/btn_play"); }
BENCHMARK(BM_NumbrelDrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
