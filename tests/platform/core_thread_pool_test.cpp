#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/ThreadPool.h"

namespace {

// Every index once, with runs of fewer chunks than threads, as many, and (40 threads) more threads than
// a run has chunks at most.
TEST(ThreadPool, RunsCoverEveryIndexOnce) {
    for (int threads : {4, 40}) {
        engine::ThreadPool pool(threads);
        for (int n : {0, 1, 3, 4, 5, 33, 1000, 4097}) {
            std::vector<int> hits(static_cast<std::size_t>(n), 0);
            for (int rep = 0; rep < 20; ++rep)
                pool.run(n, [&](int b, int e) {
                    for (int i = b; i < e; ++i) ++hits[static_cast<std::size_t>(i)];
                });
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(hits[static_cast<std::size_t>(i)], 20) << threads << " " << n << " " << i;
        }
    }
}

// Runs from two threads at once take turns; each still covers its own range once.
TEST(ThreadPool, RunsFromTwoThreadsAtOnce) {
    engine::ThreadPool pool(3);
    std::atomic<long> sum{0};
    auto work = [&] {
        for (int rep = 0; rep < 200; ++rep)
            pool.run(64, [&](int b, int e) {
                for (int i = b; i < e; ++i) sum += i;
            });
    };
    std::thread other(work);
    work();
    other.join();
    EXPECT_EQ(sum.load(), 2L * 200 * (63 * 64 / 2));
}

// Runs spaced out far enough that the workers stop polling and sleep are still woken and covered; a
// pool destroyed just after a run (its workers still polling) stops.
TEST(ThreadPool, RunsAfterTheWorkersHaveGoneToSleep) {
    for (int gapUs : {0, 200, 2000}) {
        engine::ThreadPool pool(4);
        std::vector<int> hits(100, 0);
        for (int rep = 0; rep < 6; ++rep) {
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs));
            if (rep % 2) pool.wake();  // workers woken ahead of a run, or (asleep) by the run itself
            pool.run(100, [&](int b, int e) {
                for (int i = b; i < e; ++i) ++hits[static_cast<std::size_t>(i)];
            });
        }
        for (int i = 0; i < 100; ++i) ASSERT_EQ(hits[static_cast<std::size_t>(i)], 6) << gapUs << " " << i;
    }
}

}  // namespace
