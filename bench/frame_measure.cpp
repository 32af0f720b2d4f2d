/*
 * Takes the difference of the binary-wide allocation counter around each harness step and averages
 * the sum over the iterations. Tracing is on only during the step, so allocations made by the
 * benchmark loop itself are not traced.
 */
#include "frame_measure.h"

#include <algorithm>
#include <cstdint>

#include "alloc_count.h"
#include "platform/testing/Harness.h"

namespace bench {

void measureFrames(benchmark::State& state, engine::testing::Harness& h) {
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        const std::uint64_t before = allocationCount();
        traceAllocations(true);
        h.step();
        traceAllocations(false);
        allocs += allocationCount() - before;
    }
    state.counters["allocs_per_frame"] = perIteration(state, static_cast<double>(allocs));
}

double perIteration(const benchmark::State& state, double count) {
    return count / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

}  // namespace bench
