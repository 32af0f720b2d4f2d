#include "platform/core/ThreadPool.h"

#include <algorithm>
#include <bit>
#include <chrono>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// How long an idle worker or a waiting caller polls before it sleeps on the condition variable, and how
// long it polls before it starts to yield between polls: the runs of one frame's solver steps come a few
// tens of microseconds apart, and a yield on a busy machine can give the core away for a whole time
// slice, so that the thread is missing from the next run.
constexpr auto kSpin = std::chrono::microseconds(250);
constexpr auto kSpinBeforeYield = std::chrono::microseconds(100);
// A team member waiting for the chunks still running polls this long before it yields between polls.
constexpr auto kTeamSpinBeforeYield = std::chrono::microseconds(50);

// Polls `done` until it comes true (true) or `giveUp` has passed (false), pausing between polls and,
// past `yieldAfter`, yielding.
template <class P, class D1, class D2>
bool spinUntil(P&& done, D1 yieldAfter, D2 giveUp) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point start{}, yieldAt{}, giveUpAt{};
    for (unsigned i = 1;; ++i) {
        if (done()) return true;
        if (i % 64 == 0) {
            const auto now = Clock::now();
            if (start == Clock::time_point{}) {
                start = now;
                yieldAt = now + yieldAfter;
                giveUpAt = now + giveUp;
            } else if (now > giveUpAt) {
                return false;
            } else if (now > yieldAt) {
                std::this_thread::yield();
            }
        } else {
#if defined(__SSE2__)
            _mm_pause();
#endif
        }
    }
}

}  // namespace

void ThreadPool::Team::phaseErased(int member, int k, int chunks, void* ctx, void (*fn)(void*, int)) {
    if (chunks <= 0) return;
    // Past 32 chunks, slot c runs chunks c, c + 32, ...
    const int slots = std::min(chunks, kMaxChunks);
    auto claim = [&](int c) {
        std::atomic<int>& claimed = slots_[c].claimed;
        int seen = claimed.load(std::memory_order_relaxed);
        while (seen < k)
            if (claimed.compare_exchange_weak(seen, k, std::memory_order_acq_rel, std::memory_order_relaxed)) {
                for (int x = c; x < chunks; x += kMaxChunks) fn(ctx, x);
                slots_[c].done.store(k, std::memory_order_release);
                return;
            }
    };
    const int own = member % slots;
    for (int i = 0; i < slots; ++i) claim((own + i) % slots);
    // Every chunk is claimed: wait for the ones still running.
    for (int c = 0; c < slots; ++c) {
        std::atomic<int>& done = slots_[c].done;
        if (done.load(std::memory_order_acquire) < k)
            spinUntil([&] { return done.load(std::memory_order_acquire) >= k; }, kTeamSpinBeforeYield,
                      std::chrono::hours(24 * 365));
    }
}

ThreadPool::ThreadPool(int threads) {
    if (threads <= 0) {
        unsigned hw = std::thread::hardware_concurrency();
        threads = static_cast<int>(std::clamp(hw, 1u, 4u));
    }
    threads = std::min(threads, 64);
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { workerLoop(i); });
}

ThreadPool::~ThreadPool() {
    stop_.store(true, std::memory_order_seq_cst);
    { std::lock_guard<std::mutex> lock(m_); }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool;
    return pool;
}

bool ThreadPool::drain(int index) {
    bool ran = false;
    std::uint64_t t = ticket_.load(std::memory_order_acquire);
    while (open(t)) {
        const int chunks = chunkCount(t);
        const std::uint64_t free = ~taken(t) & ((std::uint64_t{1} << chunks) - 1);
        const std::uint64_t own = std::uint64_t{1} << (index % chunks);
        const std::uint64_t bit = (free & own) ? own : (free & (~free + 1));
        // Taking a chunk reads the ticket the caller published (or a later take of it), so the run's
        // fields are those of the run the chunk belongs to.
        if (!ticket_.compare_exchange_weak(t, t | bit, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
        const int c = std::countr_zero(bit);
        const std::uint64_t id = runId_;
        // Chunk c covers [c * n / chunks, (c + 1) * n / chunks), in 64-bit to keep n * c in range.
        const int b = static_cast<int>(static_cast<std::int64_t>(n_) * c / chunks);
        const int e = static_cast<int>(static_cast<std::int64_t>(n_) * (c + 1) / chunks);
        fn_(ctx_, b, e);
        ran = true;
        if (remaining_.fetch_sub(1, std::memory_order_seq_cst) == 1) {
            finished_.store(id, std::memory_order_seq_cst);
            if (callerAsleep_.load(std::memory_order_seq_cst)) {
                { std::lock_guard<std::mutex> lock(m_); }
                done_.notify_all();
            }
        }
        t = ticket_.load(std::memory_order_acquire);
    }
    return ran;
}

void ThreadPool::workerLoop(int index) {
    auto ready = [this] {
        return stop_.load(std::memory_order_relaxed) || open(ticket_.load(std::memory_order_acquire));
    };
    for (;;) {
        if (drain(index)) continue;
        if (!spinUntil(ready, kSpinBeforeYield, kSpin)) {
            std::unique_lock<std::mutex> lock(m_);
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            const std::uint32_t pokes = pokes_.load(std::memory_order_relaxed);
            wake_.wait(lock, [this, pokes] {
                return stop_.load(std::memory_order_seq_cst) || open(ticket_.load(std::memory_order_seq_cst)) ||
                       pokes_.load(std::memory_order_relaxed) != pokes;
            });
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
        }
        if (stop_.load(std::memory_order_relaxed)) return;
    }
}

void ThreadPool::wake() {
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
    {
        std::lock_guard<std::mutex> lock(m_);
        pokes_.fetch_add(1, std::memory_order_relaxed);
    }
    wake_.notify_all();
}

void ThreadPool::post(int n, int chunks, void* ctx, Body fn) {
    // The last run is over (finishPosted): nobody reads these.
    ctx_ = ctx;
    fn_ = fn;
    n_ = n;
    runId_ = finished_.load(std::memory_order_relaxed) + 1;
    remaining_.store(chunks, std::memory_order_relaxed);
    const std::uint64_t generation = ((ticket_.load(std::memory_order_relaxed) >> 40) + 1) & 0xFFFFFFu;
    ticket_.store((generation << 40) | (static_cast<std::uint64_t>(chunks) << 32), std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
        { std::lock_guard<std::mutex> lock(m_); }
        wake_.notify_all();
    }
}

void ThreadPool::finishPosted() {
    const std::uint64_t id = runId_;
    auto over = [this, id] { return finished_.load(std::memory_order_acquire) >= id; };
    if (over()) return;
    drain(0);
    if (spinUntil(over, kSpinBeforeYield, kSpin)) return;
    std::unique_lock<std::mutex> lock(m_);
    callerAsleep_.store(true, std::memory_order_seq_cst);
    done_.wait(lock, [this, id] { return finished_.load(std::memory_order_seq_cst) >= id; });
    callerAsleep_.store(false, std::memory_order_relaxed);
}

void ThreadPool::runErased(int n, int minChunk, void* ctx, Body fn) {
    if (n <= 0) return;
    int chunks = std::min({threadCount(), kMaxChunks, std::max(1, n / std::max(minChunk, 1))});
    if (chunks <= 1) {
        fn(ctx, 0, n);
        return;
    }
    std::lock_guard<std::mutex> run(runMutex_);
    finishPosted();
    post(n, chunks, ctx, fn);
    finishPosted();
}

void ThreadPool::startErased(TeamRun& run) {
    std::lock_guard<std::mutex> lock(runMutex_);
    finishPosted();
    post(run.team_.size_, run.team_.size_, &run, [](void* c, int b, int e) {
        auto* r = static_cast<TeamRun*>(c);
        for (int m = b; m < e; ++m) r->fn_(r->body_, m, r->team_);
    });
    run.id_ = runId_;
}

void ThreadPool::joinRun(TeamRun& run) {
    const std::uint64_t id = run.id_;
    run.id_ = 0;
    if (finished_.load(std::memory_order_acquire) >= id) return;
    // Not over: it is still the posted run, as any later one would have finished it first.
    std::lock_guard<std::mutex> lock(runMutex_);
    finishPosted();
}

}  // namespace engine
