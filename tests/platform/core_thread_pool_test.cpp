#include <gtest/gtest.h>

#include <algorithm>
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

// A team's members run at once, each once: every member waits for its neighbour's stages and then reads
// what the neighbour wrote before them, so two members on one thread would never finish and a stage
// reached before its writes would show stale values. Teams are cut to the threads (and to 32).
TEST(ThreadPool, TeamMembersRunAtOnceAndSeeEachOthersStages) {
    constexpr int kStages = 40;
    for (int threads : {1, 2, 4, 40}) {
        engine::ThreadPool pool(threads);
        for (int members : {1, 3, 4, 64}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << members << " members");
            const int size = std::min({members, threads, 32});
            std::vector<std::vector<int>> wrote(32, std::vector<int>(kStages + 1, 0));
            std::vector<int> runs(32, 0), stale(32, 0), sizes(32, 0);
            for (int rep = 0; rep < 3; ++rep)
                pool.team(members, [&](int m, engine::ThreadPool::Team& team) {
                    ++runs[static_cast<std::size_t>(m)];
                    sizes[static_cast<std::size_t>(m)] = team.size();
                    const int next = (m + 1) % team.size();
                    for (int s = 1; s <= kStages; ++s) {
                        wrote[static_cast<std::size_t>(m)][static_cast<std::size_t>(s)] = rep * 100 + s;
                        if (s % 8) {
                            team.reach(m, s);
                            team.waitFor(next, s);
                        } else {
                            team.sync(m, s);
                        }
                        if (wrote[static_cast<std::size_t>(next)][static_cast<std::size_t>(s)] != rep * 100 + s)
                            ++stale[static_cast<std::size_t>(m)];
                    }
                });
            for (int m = 0; m < 32; ++m) {
                EXPECT_EQ(runs[static_cast<std::size_t>(m)], m < size ? 3 : 0) << m;
                EXPECT_EQ(stale[static_cast<std::size_t>(m)], 0) << m;
                if (m < size) EXPECT_EQ(sizes[static_cast<std::size_t>(m)], size) << m;
            }
        }
    }
}

}  // namespace
