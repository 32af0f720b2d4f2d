#pragma once
// The CPU back end of the dye surface's solver: one float plane per velocity channel and an RGBA float
// picture for the dye. A step big enough to pay for it is one team run on a thread pool, its phases
// shared out by rows; step() returns once the run is posted, and every other call waits for it (taking
// part in what is left) before it reads or changes a buffer. On a small grid a step's velocity passes
// run whole on one member while the others make the last step's dye, and the step's own dye pass is
// left to the next run (or to whatever reads the dye first). Every buffer is made at construction so a
// step allocates nothing. Jacobi rounds read one buffer and write the other, so any split of the rows
// gives the same numbers.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "games/growth/procedural/FluidSolver.h"
#include "platform/core/ThreadPool.h"
#include "platform/render/Texture.h"

namespace StableFluids {

class CpuFluidSolver : public FluidSolver, private engine::PendingPixels {
public:
    // threads: 0 uses the shared pool, 1 runs on the caller, n a pool of its own.
    explicit CpuFluidSolver(const FluidGrid& grid, int threads = 0);
    ~CpuFluidSolver() override;

    const char* name() const override { return "cpu"; }
    const FluidGrid& grid() const override { return grid_; }
    void step(const FluidStep& s) override;
    void readDye(std::vector<engine::Color>& out) override;
    void readVelocity(std::vector<engine::Vector2>& out) override;
    void reset(const std::vector<engine::Color>* dye = nullptr) override;
    std::shared_ptr<engine::Texture> displayTexture() override;

    // A two-channel grid buffer (velocity) and a one-channel one (pressure, divergence).
    struct Plane2 {
        std::vector<float> x, y;
    };
    // The velocity after the last step (V1), the velocity after the force (V3) and the pressure (P1).
    const Plane2& velocity() const {
        join();
        return v1_[cur_];
    }
    const Plane2& forcedVelocity() const {
        join();
        return v3_;
    }
    const std::vector<float>& pressure() const {
        join();
        return p1_;
    }
    // Root mean square of the divergence of a velocity buffer, in the solver's units (interior cells).
    double divergenceRms(const Plane2& w) const;
    // Sets the velocity everywhere (the next step starts from it).
    void setUniformVelocity(engine::Vector2 v);

    // The two grid columns (or rows) a dye texel column (row) samples the velocity between, and the weight.
    struct Tap {
        int i0, i1;
        float f;
    };
    // Eight texel columns' taps as lanes of the eight grid cells from `base` (-1: not all within eight).
    struct SpreadGroup {
        int base;
        int i0[8], i1[8];
        float f[8];
    };

private:
    // Runs body over [0, n) rows of `rowCost` cell updates each, split over the pool in chunks of at
    // least `chunkCells` cell updates (0: the usual size of a pass's chunk).
    template <class F>
    void rows(int n, int rowCost, F&& body, int chunkCells = 0);
    // One member of a step's team (see the .cpp); each phase below does this member's share.
    struct Crew;
    // What the step in flight works from.
    struct StepArgs {
        FluidStep s;
        float dt = 0, exponent = 0;
        engine::Vector2 f{0};
    };
    // What a team run does: the velocity passes of args_ from `in` into `out` (shared out by phases,
    // or `solo`: whole on the first member that comes), then or meanwhile the dye pass of dyeArgs_
    // along `dyeVelocity`.
    struct Job {
        bool velocity = false, solo = false, dye = false;
        const Plane2* in = nullptr;
        Plane2* out = nullptr;
        const Plane2* dyeVelocity = nullptr;
    };
    // A team member's part of the job.
    void passes(Crew& c);
    // The velocity passes: V1 `in` advected, diffused, pushed and projected into `out`.
    void velocityPasses(Crew& c, const Plane2& in, Plane2& out);
    // Makes the dye pass still owed by the last step, on the team or on the caller (joined first).
    void payDye();
    // Posts the job on `members` members.
    void post(int members);
    // The body of a step's team members.
    struct Member {
        CpuFluidSolver* solver;
        void operator()(int m, engine::ThreadPool::Team& t) const;
    };
    // Waits for the step in flight, taking part in what is left of it: everything that reads or changes
    // the solver's buffers calls it first.
    void join() const { run_.join(); }
    // How many members a step is shared by.
    int teamSize(const FluidStep& s) const;
    // V1 advected into V2; with `diffuse`, also the diffusion's guarded input and alpha times V2 in V3.
    void advect(Crew& c, const Plane2& in, float dt, bool diffuse, float alpha);
    // One plane of a Jacobi phase: b holds alpha times the right-hand side; the result ends in x.
    struct JacobiPlane {
        std::vector<float>* x;
        const std::vector<float>* b;
    };
    // `rounds` pairs of Jacobi passes on `count` (at most two) planes, each starting from its input in
    // guarded rows (buffer 0) and ending in x. With `settle`, a plane stops at the first pass that
    // changes nothing (the passes after it would give the same rows).
    void jacobiRounds(Crew& c, const JacobiPlane* planes, int count, int rounds, float beta, bool settle);
    void force(Crew& c, const Plane2& w, Plane2& out, engine::Vector2 origin, engine::Vector2 f, float exponent);
    // Writes alpha times the divergence of w to div, and clears p (and, with `guard`, its guarded rows).
    void pSetup(Crew& c, const Plane2& w, std::vector<float>& div, std::vector<float>& p, float alpha, bool guard);
    void pFinish(Crew& c, const Plane2& w, const std::vector<float>& p, Plane2& out);
    // The dye pass along `velocity`: this member's blocks, at most `most` of them.
    void dye(Crew& c, const StepArgs& a, const Plane2& velocity, int most = -1);

    FluidGrid grid_;
    std::unique_ptr<engine::ThreadPool> ownPool_;
    engine::ThreadPool* pool_ = nullptr;
    bool serial_ = false;
    // V1 of the last two steps (cur_ the last's): a step's dye pass may run beside the next one's
    // velocity passes.
    Plane2 v1_[2], v2_, v3_;
    int cur_ = 0;
    std::vector<float> p1_;
    // A Jacobi phase's passes run in rows with a guard float each side (see jacobiRow), two buffers a
    // plane: one row is guardStride() floats.
    int guardStride() const { return grid_.nx + 16; }
    // The first cell of guarded buffer k (0 or 1) of a phase's plane.
    float* guarded(int plane, int k);
    std::vector<float> guarded_[4];
    // Scratch rows of each member of a step's team, the last of a member alone: the advection's and
    // the dye pass's taps, a Jacobi sweep's ring of rows.
    struct Scratch {
        std::vector<float> f, ring;
        std::vector<int> i;
    };
    std::vector<Scratch> scratch_;
    // Per plane of the diffusion in the step in flight, whether its first passes settled it.
    bool settled_[2] = {};
    // Dye, current and next: RGBA floats per texel, bottom row first.
    std::vector<float> dye_, dyeNext_;
    std::vector<Tap> texelCols_, texelRows_;
    std::vector<SpreadGroup> spreadGroups_;
    std::vector<int> dyeBlocks_;  // the dye pass's blocks of rows, in the order it hands them out
    // Per member of a step's team, the next dye block of its share that nobody has taken.
    struct alignas(64) Claim {
        std::atomic<int> next{0};
    };
    Claim dyeClaims_[engine::ThreadPool::kMaxTeam];
    std::shared_ptr<engine::Texture> texture_;
    // States of the dye, numbered by steps and resets: the last one, the one dye_ holds (made, or being
    // made by the run in flight; one less than states_ while a step's dye pass is owed), the one the
    // texture shows, the one it is to show once read (0: none), and the one whose display bytes are in
    // bytes_ (made block by block by a team's dye pass; 0: none).
    long states_ = 1, made_ = 1, shown_ = 0, wanted_ = 0, bytesOf_ = 0;
    std::vector<std::uint8_t> bytes_;
    // The display texture takes the bytes of the state it was asked for when it is next read.
    void settle(engine::Texture& texture) override;
    // The texture shows dye_.
    void showDye();
    // Before the state in dye_ moves on to `next`: a texture waiting for the one it holds takes it.
    void keepShown(long next);
    StepArgs args_, dyeArgs_;
    Job job_;
    std::atomic<bool> velocityTaken_{false};
    Member member_{this};
    // The step in flight, if any (joined by the destructor before the buffers go).
    mutable engine::ThreadPool::TeamRun run_;
};

}  // namespace StableFluids
