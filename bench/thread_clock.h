#pragma once
// The calling thread's own CPU time, in seconds: unlike the wall clock, it does not count the time the
// thread waits while other work on a busy machine runs.
#include <ctime>

namespace bench {
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
}  // namespace bench

