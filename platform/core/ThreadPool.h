#pragma once
// A small pool of worker threads for data-parallel loops: run(n, body) calls body(begin, end) on
// disjoint ranges that cover [0, n), on the workers and the calling thread, and returns when all are
// done. A run allocates nothing; runs from several threads at once are serialised. Idle workers and a
// waiting caller spin for a few microseconds before they sleep, so back-to-back runs (the passes of one
// solver step) hand off without a wake-up.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
public:
    // `threads` counts the calling thread too (1: everything runs on the caller); 0 picks
    // min(hardware threads, 4).
    explicit ThreadPool(int threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int threadCount() const { return static_cast<int>(workers_.size()) + 1; }

    // Splits [0, n) into at most threadCount() ranges of at least `minChunk` items and runs body on
    // each; n <= 0 runs nothing. body must not throw.
    template <class F>
    void run(int n, F&& body, int minChunk = 1) {
        using Fn = std::remove_reference_t<F>;
        runErased(n, minChunk, const_cast<void*>(static_cast<const void*>(&body)),
                  [](void* ctx, int b, int e) { (*static_cast<Fn*>(ctx))(b, e); });
    }

    // The process-wide pool (made on first use with the default size).
    static ThreadPool& shared();

private:
    using Body = void (*)(void*, int, int);
    void runErased(int n, int minChunk, void* ctx, Body fn);
    void workerLoop();
    void drain();

    std::vector<std::thread> workers_;
    std::mutex runMutex_;  // one run at a time
    std::mutex m_;
    std::condition_variable wake_, done_;
    std::uint64_t generation_ = 0;
    bool stop_ = false;
    void* ctx_ = nullptr;
    Body fn_ = nullptr;
    int n_ = 0, chunks_ = 0;
    std::atomic<int> active_{0};  // workers inside drain(); changed under m_
    std::atomic<std::uint64_t> posted_{0};  // generation_, for workers spinning without the lock
    std::atomic<int> next_{0};
    std::atomic<int> remaining_{0};
};

}  // namespace engine
