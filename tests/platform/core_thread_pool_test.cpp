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

// Every chunk of every phase of a team runs once, and a member leaves a phase only when all of its chunks
// are done: each chunk checks that the chunks of the phase before wrote their marks. Teams are cut to the
// threads (and to 32); phases of more chunks than a claim can name (40) run every chunk too; a phase of
// no chunks is skipped.
TEST(ThreadPool, TeamPhasesRunEveryChunkOnceAfterThePhaseBefore) {
    constexpr int kPhases = 30;
    for (int threads : {1, 2, 4, 40}) {
        engine::ThreadPool pool(threads);
        for (int members : {1, 3, 4, 64}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << members << " members");
            auto chunksOf = [](int k) { return k % 7 == 0 ? 0 : k % 5 == 0 ? 40 : 1 + k % 6; };
            std::vector<std::vector<int>> runs(kPhases + 1, std::vector<int>(40, 0));
            std::atomic<int> early{0}, sizeSeen{0};
            for (int rep = 0; rep < 3; ++rep)
                pool.team(members, [&](int m, engine::ThreadPool::Team& team) {
                    sizeSeen = team.size();
                    for (int k = 1; k <= kPhases; ++k) {
                        team.phase(m, k, chunksOf(k), [&](int c) {
                            int before = k - 1;
                            while (before > 0 && chunksOf(before) == 0) --before;
                            if (before > 0)
                                for (int q = 0; q < chunksOf(before); ++q)
                                    if (runs[static_cast<std::size_t>(before)][static_cast<std::size_t>(q)] != rep + 1)
                                        ++early;
                            ++runs[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
                        });
                    }
                });
            EXPECT_EQ(early.load(), 0);
            EXPECT_EQ(sizeSeen.load(), std::min({members, threads, 32}));
            for (int k = 1; k <= kPhases; ++k)
                for (int c = 0; c < 40; ++c)
                    ASSERT_EQ(runs[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)], c < chunksOf(k) ? 3 : 0)
                        << "phase " << k << " chunk " << c;
        }
    }
}

// A started team run goes on without the caller: start returns while the members still wait for the
// caller's signal. Meanwhile runs from the caller and from another thread take their turn after it (they
// finish it first), every chunk of every phase still runs once and in phase order, and a run left
// unjoined is joined by the next start or by its handle's destructor. A one-thread pool runs the team
// inside start.
TEST(ThreadPool, StartedTeamRunsGoOnUntilJoined) {
    constexpr int kPhases = 6, kChunks = 5;
    for (int threads : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        engine::ThreadPool pool(threads);
        std::atomic<bool> go{false};
        std::atomic<int> early{0}, timedOut{0};
        std::vector<std::atomic<int>> runs(kPhases * kChunks);
        auto body = [&](int m, engine::ThreadPool::Team& team) {
            if (m > 0) {
                // Members on the workers wait (at most 10 s) for the caller to go on past start.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!go.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
                if (!go.load()) ++timedOut;
            }
            for (int k = 1; k <= kPhases; ++k)
                team.phase(m, k, kChunks, [&](int c) {
                    if (k > 1)
                        for (int q = 0; q < kChunks; ++q)
                            if (runs[static_cast<std::size_t>((k - 2) * kChunks + q)].load() <
                                runs[static_cast<std::size_t>((k - 1) * kChunks + c)].load() + 1)
                                ++early;
                    ++runs[static_cast<std::size_t>((k - 1) * kChunks + c)];
                });
        };
        std::atomic<long> sum{0};
        auto other = [&] {
            pool.run(64, [&](int b, int e) {
                for (int i = b; i < e; ++i) sum += i;
            });
        };
        {
            engine::ThreadPool::TeamRun run;
            for (int rep = 0; rep < 3; ++rep) {
                go = false;
                pool.start(run, 4, body);
                go = true;
                if (rep == 0) {
                    other();  // from the caller while the run is in flight
                    run.join();
                    run.join();
                } else if (rep == 1) {
                    std::thread t(other);  // from another thread; the next start joins this run
                    t.join();
                }
            }
        }  // the last run is joined by the handle
        EXPECT_EQ(timedOut.load(), 0);
        EXPECT_EQ(early.load(), 0);
        EXPECT_EQ(sum.load(), 2L * (63 * 64 / 2));
        for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 3) << i;
    }
}

}  // namespace
