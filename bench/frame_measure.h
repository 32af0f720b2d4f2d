#pragma once
// The timed loop of a scene benchmark: one headless frame per iteration, with the heap allocations the
// frames make reported as `allocs_per_frame` (their call stacks traced with BENCH_TRACE_ALLOCATIONS set).
#include <benchmark/benchmark.h>

namespace engine::testing {
class Harness;
}

namespace bench {
void measureFrames(benchmark::State& state, engine::testing::Harness& h);
// `count` over the iterations of `state` (none counts as one).
double perIteration(const benchmark::State& state, double count);
}  // namespace bench
