#pragma once
// A small pool of worker threads for data-parallel loops: run(n, body) calls body(begin, end) on
// disjoint ranges that cover [0, n), on the workers and the calling thread, and returns when all are
// done. A run allocates nothing; runs from several threads at once are serialised. Chunks are taken from
// one atomic ticket, so a posted run starts on the workers already polling without any lock. Each thread
// takes the chunk of its own index first (the caller chunk 0), so the same rows of back-to-back runs
// stay in the same core's cache, then whatever chunks nobody has taken yet. Idle workers and a waiting
// caller poll for a quarter of a millisecond before they sleep, so the runs of one solver step hand off
// without a wake-up. A team run is a run of several phases, each member taking part in each: a whole solver
// step is one team run instead of one run per pass. A team run can also be started and joined later
// (start, join), the caller going on meanwhile; a pool has at most one run in flight, and any other run,
// from any thread, first finishes it.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
    // A run has at most this many chunks (the bits of the ticket below), a team as many members.
    static constexpr int kMaxChunks = 32;

public:
    // The most members a team run has.
    static constexpr int kMaxTeam = kMaxChunks;

    // `threads` counts the calling thread too (1: everything runs on the caller); 0 picks
    // min(hardware threads, 4): more members lose more to a preempted one on a busy machine than they gain.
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

    // The members of a team run go through the same phases, numbered 1, 2, ... in order. A phase's
    // chunks go to whichever member claims them first, and a member leaves a phase only when all of its
    // chunks are done: a member that runs late (its thread taken by another program) holds up no phase
    // but finds the phases before it done; the run still ends only when every member has returned.
    class Team {
    public:
        int size() const { return size_; }
        // Phase `k` (phases only grow) of `chunks` chunks: runs body(chunk) for the chunks this member
        // claims, its own chunk (member % chunks) first, then any left; returns once every chunk of the
        // phase is done, so that what they wrote is visible. Every member calls the phases in the same
        // order with the same counts. body must not throw.
        template <class F>
        void phase(int member, int k, int chunks, F&& body) {
            using Fn = std::remove_reference_t<F>;
            phaseErased(member, k, chunks, const_cast<void*>(static_cast<const void*>(&body)),
                        [](void* ctx, int chunk) { (*static_cast<Fn*>(ctx))(chunk); });
        }

    private:
        friend class ThreadPool;
        void phaseErased(int member, int k, int chunks, void* ctx, void (*fn)(void*, int));
        // Per chunk, the last phase in which it was claimed and the last in which it was done; a line
        // each, so that a member claiming and finishing its own chunk writes only its own line.
        struct alignas(64) Slot {
            std::atomic<int> claimed{0}, done{0};
        };
        int size_ = 1;
        Slot slots_[kMaxChunks];
    };

    // Runs body(member, team) for each member of [0, min(members, threadCount(), kMaxTeam)) on the workers
    // and the caller, and returns when all are done; the members share their work through team.phase.
    // body must not throw.
    template <class F>
    void team(int members, F&& body) {
        using Fn = std::remove_reference_t<F>;
        Team t;
        t.size_ = std::max(1, std::min({members, threadCount(), kMaxChunks}));
        if (t.size_ == 1) {
            body(0, t);
            return;
        }
        struct Ctx {
            Fn* body;
            Team* team;
        } ctx{&body, &t};
        runErased(t.size_, 1, &ctx, [](void* c, int b, int e) {
            auto* x = static_cast<Ctx*>(c);
            for (int m = b; m < e; ++m) (*x->body)(m, *x->team);
        });
    }

    // A team run started by start(): the members' body and their team, held by the caller until joined.
    // Destroying it joins it.
    class TeamRun {
    public:
        TeamRun() = default;
        TeamRun(const TeamRun&) = delete;
        TeamRun& operator=(const TeamRun&) = delete;
        ~TeamRun() { join(); }
        // Runs the members nobody has taken yet on this thread and waits for the others; at once when
        // the run is over or none was started.
        void join() {
            if (id_ != 0) pool_->joinRun(*this);
        }

    private:
        friend class ThreadPool;
        ThreadPool* pool_ = nullptr;
        std::uint64_t id_ = 0;  // the run's number while it may be in flight, else 0
        void* body_ = nullptr;
        void (*fn_)(void*, int, Team&) = nullptr;
        Team team_;
    };

    // Like team(), but returns once the run is posted, leaving its members to the workers: `run` must be
    // joined (and `body` kept alive) before anything the members touch is read or changed; a run the
    // handle still holds is joined first. A team of one runs on the caller before start returns. The
    // members must not start runs of this pool themselves.
    template <class F>
    void start(TeamRun& run, int members, F& body) {
        using Fn = std::remove_reference_t<F>;
        run.join();
        for (Team::Slot& slot : run.team_.slots_) {
            slot.claimed.store(0, std::memory_order_relaxed);
            slot.done.store(0, std::memory_order_relaxed);
        }
        run.team_.size_ = std::max(1, std::min({members, threadCount(), kMaxChunks}));
        if (run.team_.size_ == 1) {
            body(0, run.team_);
            return;
        }
        run.pool_ = this;
        run.body_ = const_cast<void*>(static_cast<const void*>(&body));
        run.fn_ = [](void* b, int m, Team& t) { (*static_cast<Fn*>(b))(m, t); };
        startErased(run);
    }

    // Wakes the workers that sleep, so that they poll again: a caller about to start a burst of runs
    // calls it ahead of its serial part, and the burst's first runs do not wait for the wake-ups.
    void wake();

    // The process-wide pool (made on first use with the default size).
    static ThreadPool& shared();

private:
    using Body = void (*)(void*, int, int);
    void runErased(int n, int minChunk, void* ctx, Body fn);
    void startErased(TeamRun& run);
    void joinRun(TeamRun& run);
    // With runMutex_ held: publishes a run of `chunks` chunks over [0, n) and wakes the sleepers.
    void post(int n, int chunks, void* ctx, Body fn);
    // With runMutex_ held: finishes the run in flight, if any, taking part in it.
    void finishPosted();
    void workerLoop(int index);
    // Takes chunks of the posted run until none is left, its own (chunk `index`) first; true when it
    // ran one.
    bool drain(int index);

    // The ticket: the run's generation (bits 40..63), its chunk count (32..39) and one bit per chunk
    // taken (0..31).
    static std::uint64_t taken(std::uint64_t t) { return t & 0xFFFFFFFFu; }
    static int chunkCount(std::uint64_t t) { return static_cast<int>((t >> 32) & 0xFFu); }
    static bool open(std::uint64_t t) { return taken(t) != (std::uint64_t{1} << chunkCount(t)) - 1; }

    std::vector<std::thread> workers_;
    std::mutex runMutex_;  // one run at a time
    std::mutex m_;         // only for sleeping and waking
    std::condition_variable wake_, done_;
    std::atomic<bool> stop_{false};
    // The posted run: written before the ticket that publishes it and read only by a thread that took one
    // of its chunks; the run is not over (nor these rewritten) until every taken chunk is done.
    void* ctx_ = nullptr;
    Body fn_ = nullptr;
    int n_ = 0;
    std::uint64_t runId_ = 0;           // the posted run's number (runs are numbered from 1)
    std::atomic<std::uint64_t> finished_{0};  // the number of the last run all of whose chunks are done
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<int> remaining_{0};     // chunks of the posted run not yet done
    std::atomic<int> sleepers_{0};      // workers asleep on wake_ (or about to be)
    std::atomic<bool> callerAsleep_{false};
    std::atomic<std::uint32_t> pokes_{0};  // counts wake() calls
};

}  // namespace engine
