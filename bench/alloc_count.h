#pragma once
// Counts heap allocations made through operator new in the benchmark binary.
#include <cstdint>

namespace bench {
std::uint64_t allocationCount();
// Call stacks of allocations to stderr while on, when BENCH_TRACE_ALLOCATIONS is set.
void traceAllocations(bool on);
}
