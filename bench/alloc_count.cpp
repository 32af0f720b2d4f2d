// Replaces the global operator new of the benchmark binary with a counting one.
#include "alloc_count.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> g_allocations{0};
bool g_trace = false;
thread_local bool t_inTrace = false;

// With tracing on, writes the call stack of every allocation to stderr (for finding them), from the
// operator new that called it (allocate may be inlined into it, so only this frame is left out).
__attribute__((noinline)) void trace() {
    if (!g_trace || t_inTrace) return;
    t_inTrace = true;
    void* frames[16];
    int n = backtrace(frames, 16);
    backtrace_symbols_fd(frames + 1, n - 1, STDERR_FILENO);
    (void)!write(STDERR_FILENO, "--\n", 3);
    t_inTrace = false;
}

void* allocate(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    trace();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace bench {
std::uint64_t allocationCount() { return g_allocations.load(std::memory_order_relaxed); }
void traceAllocations(bool on) { g_trace = on && std::getenv("BENCH_TRACE_ALLOCATIONS"); }
}  // namespace bench

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
