#include "platform/core/ThreadPool.h"

#include <algorithm>
#include <chrono>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// How long an idle worker or a waiting caller polls before it sleeps on the condition variable.
constexpr auto kSpin = std::chrono::microseconds(30);

// Polls `done` for up to kSpin, yielding now and then; true when it came true.
template <class P>
bool spinUntil(P&& done) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (unsigned i = 1;; ++i) {
        if (done()) return true;
        if (i % 64 == 0) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        } else {
#if defined(__SSE2__)
            _mm_pause();
#endif
        }
    }
}

}  // namespace

ThreadPool::ThreadPool(int threads) {
    if (threads <= 0) {
        unsigned hw = std::thread::hardware_concurrency();
        threads = static_cast<int>(std::clamp(hw, 1u, 4u));
    }
    threads = std::min(threads, 64);
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool;
    return pool;
}

// Takes chunks until none is left; the last one finished wakes the caller.
void ThreadPool::drain() {
    for (;;) {
        int c = next_.fetch_add(1, std::memory_order_relaxed);
        if (c >= chunks_) return;
        // Chunk c covers [c * n / chunks, (c + 1) * n / chunks), in 64-bit to keep n * c in range.
        int b = static_cast<int>(static_cast<std::int64_t>(n_) * c / chunks_);
        int e = static_cast<int>(static_cast<std::int64_t>(n_) * (c + 1) / chunks_);
        fn_(ctx_, b, e);
        if (remaining_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(m_);
            done_.notify_all();
        }
    }
}

void ThreadPool::workerLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        spinUntil([&] { return posted_.load(std::memory_order_acquire) != seen; });
        {
            std::unique_lock<std::mutex> lock(m_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            ++active_;
        }
        drain();
        {
            std::lock_guard<std::mutex> lock(m_);
            --active_;
        }
        done_.notify_all();
    }
}

void ThreadPool::runErased(int n, int minChunk, void* ctx, Body fn) {
    if (n <= 0) return;
    int chunks = std::min(threadCount(), std::max(1, n / std::max(minChunk, 1)));
    if (chunks <= 1) {
        fn(ctx, 0, n);
        return;
    }
    std::lock_guard<std::mutex> run(runMutex_);
    {
        // A worker late for the last run may still be on its way out of drain().
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [&] { return active_ == 0; });
        ctx_ = ctx;
        fn_ = fn;
        n_ = n;
        chunks_ = chunks;
        next_.store(0, std::memory_order_relaxed);
        remaining_.store(chunks, std::memory_order_relaxed);
        ++generation_;
        posted_.store(generation_, std::memory_order_release);
    }
    wake_.notify_all();
    drain();
    spinUntil([&] {
        return remaining_.load(std::memory_order_acquire) == 0 && active_.load(std::memory_order_acquire) == 0;
    });
    std::unique_lock<std::mutex> lock(m_);
    // Every worker has also left drain(), so none can take a chunk of the next run with this run's body.
    done_.wait(lock, [&] { return remaining_.load(std::memory_order_acquire) == 0 && active_ == 0; });
}

}  // namespace engine
