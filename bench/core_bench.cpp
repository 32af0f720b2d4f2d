// Engine core costs: instantiating a cached 200-object template, and per-component update dispatch.
#include <benchmark/benchmark.h>

#include "platform/assets/Resources.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

class BenchSpinner : public Behaviour {
public:
    float speed = 1;
    float angle = 0;
    // Does next to no work of its own, so the measured frame is mostly the cost of reaching each
    // component.
    void update() override { angle += speed * Time::deltaTime(); }
};

// Both benchmarks call this before making their harness, so it runs more than once in a process.
void registerBenchTypes() { registerType<BenchSpinner>("BenchSpinner").field("speed", &BenchSpinner::speed); }

void BM_InstantiateCachedTemplate200(benchmark::State& state) {
    registerBenchTypes();
    engine::testing::Harness h;
    GameObject* proto = Resources::loadTemplate("tests/bench_200");
    if (!proto) {
        state.SkipWithError("template missing");
        return;
    }
    GameObject* parent = h.scene().createObject("parent");
    for (auto _ : state) {
        GameObject* g = instantiate(*proto, &parent->transform());
        benchmark::DoNotOptimize(g);
        // Only instantiation is timed. The copy is destroyed and collected with the clock stopped,
        // so copies do not pile up under the parent from one iteration to the next.
        state.PauseTiming();
        destroyImmediate(g);
        h.scene().collectGarbage();
        state.ResumeTiming();
    }
    state.SetLabel("200 objects, 191 components");
}
BENCHMARK(BM_InstantiateCachedTemplate200)->Unit(benchmark::kMicrosecond);

void BM_FrameWith1000Components(benchmark::State& state) {
    registerBenchTypes();
    engine::testing::Harness h;
    for (int i = 0; i < 1000; ++i) h.scene().createObject("spinner")->addComponent<BenchSpinner>();
    // One frame outside the timing takes the work that new components need only once.
    h.step();
    for (auto _ : state) h.step();
    // The rate is component updates per second, and inverting it gives the time for one: a frame
    // of 20 µs over 1000 components comes to 20 ns.
    state.counters["ns_per_component"] =
        benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWith1000Components)->Unit(benchmark::kMicrosecond);

}  // namespace

