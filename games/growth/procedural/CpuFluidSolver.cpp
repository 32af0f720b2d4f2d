#include "games/growth/procedural/CpuFluidSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/ThreadPool.h"
#include "platform/render/Texture.h"

using engine::Color;
using engine::Vector2;

// The heaviest loops are built twice, for AVX2 and for the baseline, and picked at load time (the same
// operations in the same order, so the same numbers). Not under the thread sanitizer, whose start-up
// cannot run the picker.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define KERNEL_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KERNEL_CLONES
#endif

namespace StableFluids {

namespace {

// Below exp(-17) a weight changes nothing a float dye or velocity can show; cells farther than that
// from an origin are skipped.
constexpr float kWeightCut = 17.0f;

// The display bytes are split over the pool in chunks of at least this many Jacobi cell updates' worth
// of work: below it the hand-off costs more than the chunk's work.
constexpr int kCellsPerChunk = 8192;
// A step is shared by as many members as it has this many Jacobi cell updates' worth of work (each
// member waits for the others a dozen times a step).
constexpr long long kCellsPerMember = 65536;
// What the end of a phase (every member waiting for the chunks still running) costs, in Jacobi cell
// updates, per member: each member's chunks' marks travel to every other member.
constexpr double kWaitCellsPerMember = 1000;
// A dye texel (two bilinear samples and a blend), an advected cell (the same on two planes) and a
// force cell (an exp and a square root) against one Jacobi cell update.
constexpr int kDyeTexelCost = 24;
constexpr int kAdvectCellCost = 24;
constexpr int kForceCellCost = 24;
// The dye pass goes over blocks of this many rows, in an order that spreads any run of blocks over the
// picture: the injection's costly rows are shared by every chunk, and a chunk keeps its rows from one
// step to the next.
constexpr int kDyeBlockRows = 4;

// Passes per sweep at least where a band is too big to stay in a core's cache: each sweep reads x and b
// once and writes out once, whatever its number of passes.
constexpr int kPassesPerSweep = 4;
constexpr int kMaxPassesPerSweep = 16;
// Floats before a guarded row's first cell (its left guard is the one just before).
constexpr int kGuardLead = 8;

// Rows a pass keeps in the ring: the four last (the three the next pass reads and the one being made),
// so the slot of row r is its lowest two bits.
constexpr int kRingRows = 4;

// Clamps to [0, hi]; NaN goes to 0, so a broken velocity never indexes outside a buffer.
inline float clampIndex(float p, float hi) {
    p = p > 0.0f ? p : 0.0f;
    return p < hi ? p : hi;
}

// The clamp-to-edge bilinear taps of one row (at height y) of a w x h picture, back-traced from each
// cell along the velocities vx, vy times kx, ky.
inline void backTrace(const float* __restrict vx, const float* __restrict vy, float y, float kx, float ky, int w, int h,
                      int* __restrict i0, int* __restrict i1, int* __restrict j0, int* __restrict j1,
                      float* __restrict fx, float* __restrict fy) {
    const float maxX = static_cast<float>(w - 1), maxY = static_cast<float>(h - 1);
    for (int x = 0; x < w; ++x) {
        const float px = clampIndex(static_cast<float>(x) - vx[x] * kx, maxX);
        const float py = clampIndex(y - vy[x] * ky, maxY);
        const int a = static_cast<int>(px), b = static_cast<int>(py);
        i0[x] = a;
        j0[x] = b;
        i1[x] = std::min(a + 1, w - 1);
        j1[x] = std::min(b + 1, h - 1);
        fx[x] = px - static_cast<float>(a);
        fy[x] = py - static_cast<float>(b);
    }
}

// The taps of one dye row like backTrace, as float offsets into the RGBA picture: `off` of the lower
// left texel, `dx` and `dy` the steps to its right and upper neighbours (0 at the edge).
inline void dyeTrace(const float* __restrict vx, const float* __restrict vy, float y, float kx, float ky, int w, int h,
                     int* __restrict off, int* __restrict dx, int* __restrict dy, float* __restrict fx,
                     float* __restrict fy) {
    const float maxX = static_cast<float>(w - 1), maxY = static_cast<float>(h - 1);
    for (int x = 0; x < w; ++x) {
        const float px = clampIndex(static_cast<float>(x) - vx[x] * kx, maxX);
        const float py = clampIndex(y - vy[x] * ky, maxY);
        const int a = static_cast<int>(px), b = static_cast<int>(py);
        off[x] = (b * w + a) * 4;
        dx[x] = (std::min(a + 1, w - 1) - a) * 4;
        dy[x] = (std::min(b + 1, h - 1) - b) * w * 4;
        fx[x] = px - static_cast<float>(a);
        fy[x] = py - static_cast<float>(b);
    }
}

// Four floats (one RGBA texel) handled as one SSE/NEON register.
using F4 = float __attribute__((vector_size(16)));
inline F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

// The index range [lo, hi) of cells whose centre (k + 0.5) / n lies within r of c (uv units).
inline void window(float c, float r, int n, int& lo, int& hi) {
    float a = (c - r) * static_cast<float>(n) - 0.5f, b = (c + r) * static_cast<float>(n) - 0.5f;
    if (!(b >= 0) || !(a <= static_cast<float>(n - 1))) {
        lo = hi = 0;
        return;
    }
    lo = std::max(0, static_cast<int>(std::floor(a)));
    hi = std::min(n, static_cast<int>(std::ceil(b)) + 1);
}

// Colour bytes of floats: not a number and the infinities give 0, the rest is clamped to [0, 1], then
// f * 255 rounded.
inline std::uint8_t toByte(float f) {
    f = f - f == 0.0f ? f : 0.0f;
    f = std::min(std::max(f, 0.0f), 1.0f);
    return static_cast<std::uint8_t>(static_cast<int>(f * 255.0f + 0.5f));
}
void toBytes(const float* __restrict d, std::uint8_t* __restrict o, std::size_t n) {
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    auto four = [&](const float* p) {
        __m128 f = _mm_loadu_ps(p);
        f = _mm_and_ps(f, _mm_cmpeq_ps(_mm_sub_ps(f, f), zero));
        f = _mm_min_ps(_mm_max_ps(f, zero), one);
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(f, scale), half));
    };
    for (; k + 16 <= n; k += 16) {
        const __m128i lo = _mm_packs_epi32(four(d + k), four(d + k + 4));
        const __m128i hi = _mm_packs_epi32(four(d + k + 8), four(d + k + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; k < n; ++k) o[k] = toByte(d[k]);
}

void resizePlane(std::vector<float>& p, std::size_t n) { p.assign(n, 0.0f); }

bool finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

CpuFluidSolver::CpuFluidSolver(const FluidGrid& grid, int threads) : grid_(grid) {
    if (threads == 0) pool_ = &engine::ThreadPool::shared();
    else if (threads > 1) {
        ownPool_ = std::make_unique<engine::ThreadPool>(threads);
        pool_ = ownPool_.get();
    } else serial_ = true;
    const std::size_t cells = static_cast<std::size_t>(grid_.nx) * static_cast<std::size_t>(grid_.ny);
    for (Plane2* p : {&v1_[0], &v1_[1], &v2_, &v3_}) {
        resizePlane(p->x, cells);
        resizePlane(p->y, cells);
    }
    resizePlane(p1_, cells);
    // Two guarded buffers for each of the two planes a Jacobi phase can have.
    for (std::vector<float>& b : guarded_)
        resizePlane(b, static_cast<std::size_t>(guardStride()) * static_cast<std::size_t>(grid_.ny));
    const int w = grid_.textureWidth, h = grid_.textureHeight;
    const std::size_t texels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    resizePlane(dye_, 4 * texels);
    resizePlane(dyeNext_, 4 * texels);
    // Scratch for each member a team can have and for a member alone (which sweeps a plane whole, at
    // most kPassesPerSweep passes a sweep), so that a thread taking a share for the first time
    // allocates nothing.
    scratch_.resize(static_cast<std::size_t>(pool_ ? std::min(pool_->threadCount(), engine::ThreadPool::kMaxTeam) : 0) + 1);
    for (std::size_t m = 0; m < scratch_.size(); ++m) {
        const bool alone = m + 1 == scratch_.size();
        const std::size_t wn = static_cast<std::size_t>(w), nx = static_cast<std::size_t>(grid_.nx);
        scratch_[m].f.assign(std::max(9 * wn, 2 * nx), 0.0f);
        scratch_[m].i.assign(std::max(3 * wn, 4 * nx), 0);
        scratch_[m].ring.assign(
            static_cast<std::size_t>(kRingRows * ((alone ? kPassesPerSweep : kMaxPassesPerSweep) - 1) * guardStride()),
            0.0f);
    }
    if (pool_) bytes_.assign(4 * texels, 0);
    // Texel centre (x + 0.5) / W in grid cells is that times NX, less half a cell.
    auto tapsOf = [](int texels, int cells) {
        std::vector<Tap> out(static_cast<std::size_t>(texels));
        for (int t = 0; t < texels; ++t) {
            const float u = (static_cast<float>(t) + 0.5f) / static_cast<float>(texels);
            const float p = clampIndex(u * static_cast<float>(cells) - 0.5f, static_cast<float>(cells - 1));
            Tap& k = out[static_cast<std::size_t>(t)];
            k.i0 = static_cast<int>(p);
            k.i1 = std::min(k.i0 + 1, cells - 1);
            k.f = p - static_cast<float>(k.i0);
        }
        return out;
    };
    texelCols_ = tapsOf(w, grid_.nx);
    texelRows_ = tapsOf(h, grid_.ny);
    // Columns eight at a time, with their taps as lanes of the eight cells from `base` (the grid is at
    // least eight cells wide); base -1 where the taps spread wider.
    spreadGroups_.resize(static_cast<std::size_t>(w / 8));
    for (std::size_t g = 0; g < spreadGroups_.size(); ++g) {
        SpreadGroup& sg = spreadGroups_[g];
        sg.base = std::min(texelCols_[8 * g].i0, grid_.nx - 8);
        for (int k = 0; k < 8; ++k) {
            const Tap& t = texelCols_[8 * g + static_cast<std::size_t>(k)];
            sg.i0[k] = t.i0 - sg.base;
            sg.i1[k] = t.i1 - sg.base;
            sg.f[k] = t.f;
            if (sg.i0[k] < 0 || sg.i1[k] > 7) sg.base = -1;
        }
        if (sg.base < 0) {
            std::fill(sg.i0, sg.i0 + 8, 0);
            std::fill(sg.i1, sg.i1 + 8, 0);
        }
    }
    // Blocks by their bit-reversed index: every run of the order is spread over the picture.
    const int blocks = (h + kDyeBlockRows - 1) / kDyeBlockRows;
    int bits = 0;
    while ((1 << bits) < blocks) ++bits;
    auto reversed = [bits](int b) {
        int r = 0;
        for (int k = 0; k < bits; ++k) r |= ((b >> k) & 1) << (bits - 1 - k);
        return r;
    };
    dyeBlocks_.resize(static_cast<std::size_t>(blocks));
    for (int b = 0; b < blocks; ++b) dyeBlocks_[static_cast<std::size_t>(b)] = b;
    std::sort(dyeBlocks_.begin(), dyeBlocks_.end(), [&](int a, int b) { return reversed(a) < reversed(b); });
    texture_ = std::make_shared<engine::Texture>(w, h, Color(0, 0, 0, 0));
    texture_->filterMode = engine::FilterMode::Bilinear;
}

CpuFluidSolver::~CpuFluidSolver() {
    join();
    // The texture may outlive the solver: it takes what it waits for now.
    texture_->settle();
}

template <class F>
void CpuFluidSolver::rows(int n, int rowCost, F&& body, int chunkCells) {
    if (serial_ || !pool_) {
        body(0, n);
        return;
    }
    pool_->run(n, body, std::max(1, (chunkCells > 0 ? chunkCells : kCellsPerChunk) / std::max(rowCost, 1)));
}

namespace {

// Rows [j0, j1) of the advection: each cell's velocity sampled where that velocity carried it from;
// fs and is hold 2 nx floats and 4 nx ints of scratch.
KERNEL_CLONES
void advectRows(const float* ux, const float* uy, float* ox, float* oy, int nx, int ny, float k, int j0, int j1,
                float* fs, int* is) {
    const std::size_t n = static_cast<std::size_t>(nx);
    float* __restrict fx = fs;
    float* __restrict fy = fx + n;
    int* __restrict i0 = is;
    int* __restrict i1 = i0 + n;
    int* __restrict r0 = i1 + n;
    int* __restrict r1 = r0 + n;
    for (int j = j0; j < j1; ++j) {
        const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(j) * nx;
        backTrace(ux + c, uy + c, static_cast<float>(j), k, k, nx, ny, i0, i1, r0, r1, fx, fy);
        for (int i = 0; i < nx; ++i) {
            const std::ptrdiff_t a = static_cast<std::ptrdiff_t>(r0[i]) * nx;
            const std::ptrdiff_t b = static_cast<std::ptrdiff_t>(r1[i]) * nx;
            const float x0 = ux[a + i0[i]] + (ux[a + i1[i]] - ux[a + i0[i]]) * fx[i];
            const float x1 = ux[b + i0[i]] + (ux[b + i1[i]] - ux[b + i0[i]]) * fx[i];
            const float y0 = uy[a + i0[i]] + (uy[a + i1[i]] - uy[a + i0[i]]) * fx[i];
            const float y1 = uy[b + i0[i]] + (uy[b + i1[i]] - uy[b + i0[i]]) * fx[i];
            ox[c + i] = x0 + (x1 - x0) * fy[i];
            oy[c + i] = y0 + (y1 - y0) * fy[i];
        }
    }
}

}  // namespace

namespace {

// Eight floats, one AVX register (two SSE ones on the baseline build), read and written at any float's
// address.
typedef float F8 __attribute__((vector_size(32), aligned(4), may_alias));
// Eight lane numbers, to pick lanes of an F8.
typedef int I8 __attribute__((vector_size(32)));

// One row of a Jacobi pass: (left + right + below + above + ab) * inv, where ab is alpha times the
// right-hand side and inv is 1 / beta. Rows c and o carry a guard float on each side holding their edge
// value, so the clamped neighbours of the edge cells are plain loads and every row is whole vectors
// (nx is a multiple of 8); the guards of o are written after the row.
inline void jacobiRow(const float* __restrict c, const float* __restrict dn, const float* __restrict up,
                      const float* __restrict ab, float* __restrict o, int nx, float inv) {
    for (int i = 0; i < nx; i += 8) {
        const F8 &l = *reinterpret_cast<const F8*>(c + i - 1), &r = *reinterpret_cast<const F8*>(c + i + 1);
        const F8 &d = *reinterpret_cast<const F8*>(dn + i), &u = *reinterpret_cast<const F8*>(up + i);
        const F8& a = *reinterpret_cast<const F8*>(ab + i);
        *reinterpret_cast<F8*>(o + i) = ((((l + r) + d) + u) + a) * inv;
    }
    o[-1] = o[0];
    o[nx] = o[nx - 1];
}

// `passes` (1..kMaxPassesPerSweep) Jacobi passes x -> ... -> out over rows [j0, j1) in one sweep; x, out and
// the ring hold guarded rows `stride` floats apart, ab plain rows nx apart. Pass l's rows live in a ring
// of four rows (slot r % 4 of level l) and are made two rows ahead of pass l + 1, which needs them one
// row below to one row above: it reads only rows made at earlier steps of the sweep, whose stores are
// done (a row read while its stores are still in flight stalls the loads that straddle two of them). A
// band's passes start far enough below j0 (and end far enough above j1) that its rows are those of
// separate whole passes.
KERNEL_CLONES
void jacobiSweep(const float* x, const float* ab, float* out, float* ring, int nx, int stride, int ny, int j0,
                 int j1, float inv, int passes) {
    const int last = passes - 1;
    const std::ptrdiff_t s = stride;
    auto slot = [&](int l, int r) { return ring + (static_cast<std::ptrdiff_t>(kRingRows) * (l - 1) + (r & 3)) * s; };
    // At step t, pass l makes row t + 2 * (passes - l).
    for (int t = j0 - 3 * last; t < j1; ++t) {
        // Pass 1 reads x.
        int r = t + 2 * last;
        if (r >= std::max(j0 - last, 0) && r <= std::min(j1 - 1 + last, ny - 1)) {
            const float* c = x + r * s;
            float* o = last ? slot(1, r) : out + r * s;
            jacobiRow(c, r > 0 ? c - s : c, r < ny - 1 ? c + s : c, ab + static_cast<std::ptrdiff_t>(r) * nx, o,
                      nx, inv);
        }
        for (int l = 2; l <= passes; ++l) {
            r -= 2;
            if (r < std::max(j0 - (passes - l), 0) || r > std::min(j1 - 1 + (passes - l), ny - 1)) continue;
            const float* c = slot(l - 1, r);
            const float* dn = r > 0 ? slot(l - 1, r - 1) : c;
            const float* up = r < ny - 1 ? slot(l - 1, r + 1) : c;
            float* o = l == passes ? out + r * s : slot(l, r);
            jacobiRow(c, dn, up, ab + static_cast<std::ptrdiff_t>(r) * nx, o, nx, inv);
        }
    }
}

// Eight ints read at any float's address, to compare rows bit for bit.
typedef int I8u __attribute__((vector_size(32), aligned(4), may_alias));

// One whole Jacobi pass x -> out over guarded rows (as a sweep of one pass); true when out came out bit
// for bit x, so that every further pass would give x again.
KERNEL_CLONES
bool jacobiPassSame(const float* x, const float* ab, float* out, int nx, int stride, int ny, float inv) {
    const std::ptrdiff_t s = stride;
    I8 diff = {};
    for (int r = 0; r < ny; ++r) {
        const float* c = x + r * s;
        float* o = out + r * s;
        jacobiRow(c, r > 0 ? c - s : c, r < ny - 1 ? c + s : c, ab + static_cast<std::ptrdiff_t>(r) * nx, o, nx, inv);
        for (int i = 0; i < nx; i += 8)
            diff |= *reinterpret_cast<const I8u*>(o + i) ^ *reinterpret_cast<const I8u*>(c + i);
    }
    for (int k = 0; k < 8; ++k)
        if (diff[k]) return false;
    return true;
}

// Passes a diffusion plane first runs whole, one at a time, looking for the pass that changes nothing
// (a strong diffusion weight settles within a few passes); an even number, so that the passes left
// start from buffer 0.
constexpr int kSettlePasses = 4;
// A diffusion weight (beta) from which a pass changes a cell by at most 4 / beta of what its neighbours
// changed by: within kSettlePasses the change is below a float's last bit.
constexpr float kSettleBeta = 4096;

// A plane of at most this many cells stays in a core's cache from one pass to the next.
constexpr int kCachedPlaneCells = 32768;
// At most this many bands a plane.
constexpr int kMaxBands = 16;

// The first rows of `bands` bands of [0, ny) (edges[bands] = ny) whose sweeps of `passes` passes cost
// the same: a band also makes passes - l rows past each inner edge at pass l. Equal bands when the
// rows are too few for that.
void bandEdges(int ny, int bands, int passes, int* edges) {
    const double halo = passes * (passes - 1) / 2.0;  // rows past one edge over a sweep
    const double cost = (static_cast<double>(ny) * passes + halo * 2 * (bands - 1)) / bands;
    edges[0] = 0;
    double at = 0;
    bool even = false;
    for (int k = 0; k < bands; ++k) {
        const int sides = (k > 0) + (k < bands - 1);
        at += (cost - sides * halo) / passes;
        edges[k + 1] = k + 1 == bands ? ny : static_cast<int>(at + 0.5);
        if (edges[k + 1] - edges[k] < 2) even = true;
    }
    if (even)
        for (int k = 0; k <= bands; ++k) edges[k] = ny * k / bands;
}

// Rows [j0, j1) of a plain plane into guarded rows, and back.
void guardRows(const float* src, float* dst, int nx, int stride, int j0, int j1) {
    for (int j = j0; j < j1; ++j) {
        const float* s = src + static_cast<std::ptrdiff_t>(j) * nx;
        float* d = dst + static_cast<std::ptrdiff_t>(j) * stride;
        std::memcpy(d, s, sizeof(float) * static_cast<std::size_t>(nx));
        d[-1] = s[0];
        d[nx] = s[nx - 1];
    }
}
void unguardRows(const float* src, float* dst, int nx, int stride, int j0, int j1) {
    for (int j = j0; j < j1; ++j)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(j) * nx, src + static_cast<std::ptrdiff_t>(j) * stride,
                    sizeof(float) * static_cast<std::size_t>(nx));
}

}  // namespace

// One member of a step's team: its index, the team and the phases it has been through. Every member
// goes through the same phases; a team of one runs each phase's chunks in order.
struct CpuFluidSolver::Crew {
    int member = 0, size = 1;
    engine::ThreadPool::Team* team = nullptr;
    Scratch* scratch = nullptr;  // this member's
    int phases = 0;
    // The next phase, of `chunks` chunks: body(chunk) for those this member takes; returns when all are
    // done.
    template <class F>
    void phase(int chunks, F&& body) {
        ++phases;
        if (team) {
            team->phase(member, phases, chunks, body);
        } else {
            for (int k = 0; k < chunks; ++k) body(k);
        }
    }
    // Chunk k's share [b, e) of [0, n) cut into `chunks`.
    static void share(int n, int k, int chunks, int& b, int& e) {
        b = static_cast<int>(static_cast<long long>(n) * k / chunks);
        e = static_cast<int>(static_cast<long long>(n) * (k + 1) / chunks);
    }
};

float* CpuFluidSolver::guarded(int plane, int k) {
    return guarded_[static_cast<std::size_t>(2 * plane + k)].data() + kGuardLead;
}

void CpuFluidSolver::advect(Crew& c, const Plane2& in, float dt, bool diffuse, float alpha) {
    const int nx = grid_.nx, ny = grid_.ny, stride = guardStride();
    const float k = dt * static_cast<float>(ny);
    c.phase(c.size, [&](int chunk) {
        int j0 = 0, j1 = 0;
        Crew::share(ny, chunk, c.size, j0, j1);
        advectRows(in.x.data(), in.y.data(), v2_.x.data(), v2_.y.data(), nx, ny, k, j0, j1, c.scratch->f.data(),
                   c.scratch->i.data());
        if (!diffuse) return;
        // The diffusion's input in guarded rows, and its right-hand side (the advected velocity) times
        // alpha in V3, which the force rewrites after the diffusion.
        guardRows(v2_.x.data(), guarded(0, 0), nx, stride, j0, j1);
        guardRows(v2_.y.data(), guarded(1, 0), nx, stride, j0, j1);
        const std::size_t end = static_cast<std::size_t>(j1) * nx;
        for (std::size_t q = static_cast<std::size_t>(j0) * nx; q < end; ++q) {
            v3_.x[q] = alpha * v2_.x[q];
            v3_.y[q] = alpha * v2_.y[q];
        }
    });
}

void CpuFluidSolver::jacobiRounds(Crew& c, const JacobiPlane* planes, int count, int rounds, float beta, bool settle) {
    const int nx = grid_.nx, ny = grid_.ny, stride = guardStride();
    const float inv = 1.0f / beta;
    int total = 2 * std::max(rounds, 0);
    if (total == 0) return;
    if (settle) {
        // Each plane whole on one member, pass by pass, until a pass changes nothing: from there on
        // every pass gives the same rows, so the plane is solved.
        const int first = std::min(total, kSettlePasses);
        c.phase(count, [&](int p) {
            bool same = false;
            for (int l = 0; l < first && !same; ++l)
                same = jacobiPassSame(guarded(p, l % 2), planes[p].b->data(), guarded(p, 1 - l % 2), nx, stride, ny, inv);
            settled_[p] = same;
            // Solved, or every pass run: the last pass's rows are in buffer 0 (or in both).
            if (same || first == total) unguardRows(guarded(p, 0), planes[p].x->data(), nx, stride, 0, ny);
        });
        total -= first;
        bool all = true;
        for (int p = 0; p < count; ++p) all = all && settled_[p];
        // The passes left run on every plane: a solved one gives its rows again.
        if (all || total == 0) return;
    }
    // Each plane is cut into bands of rows, one task (plane, band) a member, and every sweep of the
    // bands is a phase; a task's band is made by the same member from sweep to sweep unless another one
    // is left with nothing to do.
    const int bands = std::max(1, std::min({c.size / count, ny / 2, kMaxBands}));
    const int tasks = count * bands;
    const long long bandCells = static_cast<long long>(nx) * (ny / bands);
    int perSweep = bandCells > kCachedPlaneCells ? kPassesPerSweep : 1;
    if (bands > 1) {
        // A sweep costs a wait for the other members, and a band makes passes - l rows past each inner
        // edge at pass l: the sum is least near sqrt(2 * wait / (edges * row)) passes a sweep.
        const double edges = bands > 2 ? 2.0 : 1.0;
        const double best = std::sqrt(2.0 * kWaitCellsPerMember * c.size / (edges * nx));
        const int most = std::clamp(static_cast<int>(best + 0.5), perSweep, kMaxPassesPerSweep);
        const int sweeps = (total + most - 1) / most;
        perSweep = (total + sweeps - 1) / sweeps;
    }
    const int sweeps = (total + perSweep - 1) / perSweep;
    int edges[kMaxBands + 1];
    bandEdges(ny, bands, perSweep, edges);
    auto sweep = [&](int t, int sw) {
        const int p = t / bands, k = t % bands;
        const int passes = std::min(perSweep, total - sw * perSweep), from = sw % 2;
        jacobiSweep(guarded(p, from), planes[p].b->data(), guarded(p, 1 - from), c.scratch->ring.data() + kGuardLead,
                    nx, stride, ny, edges[k], edges[k + 1], inv, passes);
        if (sw + 1 == sweeps)
            unguardRows(guarded(p, 1 - from), planes[p].x->data(), nx, stride, edges[k], edges[k + 1]);
    };
    if (bands == 1) {
        // Whole planes: a plane's sweeps need nobody else's rows, so they are one chunk.
        c.phase(tasks, [&](int t) {
            for (int sw = 0; sw < sweeps; ++sw) sweep(t, sw);
        });
        return;
    }
    for (int sw = 0; sw < sweeps; ++sw) c.phase(tasks, [&](int t) { sweep(t, sw); });
}

void CpuFluidSolver::force(Crew& c, const Plane2& w, Plane2& out, Vector2 origin, Vector2 f, float exponent) {
    const int nx = grid_.nx, ny = grid_.ny;
    // Centred origin to uv; cells beyond the cut keep W_in exactly.
    const Vector2 o = origin + Vector2(0.5f);
    int i0 = 0, i1 = nx, j0 = 0, j1 = ny;
    if (exponent > 0) {
        const float r = kWeightCut / exponent;
        window(o.x, r, nx, i0, i1);
        window(o.y, r, ny, j0, j1);
    }
    if (f.x == 0 && f.y == 0) i0 = i1 = j0 = j1 = 0;
    if (i0 >= i1) j0 = j1 = 0;
    const float* __restrict wx = w.x.data();
    const float* __restrict wy = w.y.data();
    float* __restrict ox = out.x.data();
    float* __restrict oy = out.y.data();
    auto copy = [&](int j) {
        const std::size_t r = static_cast<std::size_t>(j) * nx;
        std::memcpy(ox + r, wx + r, sizeof(float) * static_cast<std::size_t>(nx));
        std::memcpy(oy + r, wy + r, sizeof(float) * static_cast<std::size_t>(nx));
    };
    // The rows the force reaches are shared out on their own, as each costs an exp a cell.
    const int reached = j1 - j0;
    c.phase(c.size, [&](int chunk) {
        int a = 0, b = 0;
        Crew::share(ny - reached, chunk, c.size, a, b);
        for (int q = a; q < b; ++q) copy(q < j0 ? q : q + reached);
        Crew::share(reached, chunk, c.size, a, b);
        for (int j = j0 + a; j < j0 + b; ++j) {
            copy(j);
            const float dy = (static_cast<float>(j) + 0.5f) / static_cast<float>(ny) - o.y;
            for (int i = i0; i < i1; ++i) {
                const float dx = (static_cast<float>(i) + 0.5f) / static_cast<float>(nx) - o.x;
                const float wgt = std::exp(-exponent * std::sqrt(dx * dx + dy * dy));
                const std::size_t q = static_cast<std::size_t>(j) * nx + i;
                ox[q] += f.x * wgt;
                oy[q] += f.y * wgt;
            }
        }
    });
}

void CpuFluidSolver::pSetup(Crew& c, const Plane2& w, std::vector<float>& div, std::vector<float>& p, float alpha,
                            bool guard) {
    const int nx = grid_.nx, ny = grid_.ny;
    const float half = 0.5f * static_cast<float>(ny);
    c.phase(c.size, [&](int chunk) {
        int j0 = 0, j1 = 0;
        Crew::share(ny, chunk, c.size, j0, j1);
        for (int j = j0; j < j1; ++j) {
            const std::size_t r = static_cast<std::size_t>(j) * nx;
            const float* __restrict wx = w.x.data() + r;
            const float* __restrict wd = w.y.data() + static_cast<std::size_t>(std::max(j - 1, 0)) * nx;
            const float* __restrict wu = w.y.data() + static_cast<std::size_t>(std::min(j + 1, ny - 1)) * nx;
            float* __restrict d = div.data() + r;
            float* __restrict pp = p.data() + r;
            auto cell = [&](int i, float l, float rt) { d[i] = alpha * (((rt - l) + (wu[i] - wd[i])) * half); };
            cell(0, wx[0], wx[std::min(1, nx - 1)]);
            for (int i = 1; i < nx - 1; ++i) d[i] = alpha * (((wx[i + 1] - wx[i - 1]) + (wu[i] - wd[i])) * half);
            if (nx > 1) cell(nx - 1, wx[nx - 2], wx[nx - 1]);
            std::fill(pp, pp + nx, 0.0f);
        }
        // The pressure phase starts from the cleared p in guarded rows.
        if (guard) guardRows(p.data(), guarded(0, 0), nx, guardStride(), j0, j1);
    });
}

void CpuFluidSolver::pFinish(Crew& c, const Plane2& w, const std::vector<float>& p, Plane2& out) {
    const int nx = grid_.nx, ny = grid_.ny;
    const float half = 0.5f * static_cast<float>(ny);
    c.phase(c.size, [&](int chunk) {
        int j0 = 0, j1 = 0;
        Crew::share(ny, chunk, c.size, j0, j1);
        for (int j = j0; j < j1; ++j) {
            const std::size_t r = static_cast<std::size_t>(j) * nx;
            const float* __restrict pc = p.data() + r;
            const float* __restrict pd = p.data() + static_cast<std::size_t>(std::max(j - 1, 0)) * nx;
            const float* __restrict pu = p.data() + static_cast<std::size_t>(std::min(j + 1, ny - 1)) * nx;
            const float* __restrict wx = w.x.data() + r;
            const float* __restrict wy = w.y.data() + r;
            float* __restrict ox = out.x.data() + r;
            float* __restrict oy = out.y.data() + r;
            for (int i = 0; i < nx; ++i) oy[i] = wy[i] - (pu[i] - pd[i]) * half;
            ox[0] = wx[0] - (pc[std::min(1, nx - 1)] - pc[0]) * half;
            for (int i = 1; i < nx - 1; ++i) ox[i] = wx[i] - (pc[i + 1] - pc[i - 1]) * half;
            if (nx > 1) ox[nx - 1] = wx[nx - 1] - (pc[nx - 1] - pc[nx - 2]) * half;
        }
    });
}

namespace {

// One dye pass's inputs: back-trace each texel along the velocity, sample the old dye there, blend the
// injection colour in by the weight.
struct DyePass {
    const float* src;
    float* dst;
    const float *velX, *velY;  // the grid's V1
    const CpuFluidSolver::Tap *cols, *rows;
    const CpuFluidSolver::SpreadGroup* groups;  // the columns' taps eight at a time
    int groupCount;
    int w, h, nx;
    float kx, ky;  // texel displacement per unit of velocity
    F4 color;
    float exponent;
    Vector2 origin;  // uv
    int bx0, bx1, by0, by1;  // the texels the injection can reach
};

// Texel rows [y0, y1). The velocity at a texel is the bilinear sample of the grid, made of the grid rows
// spread over the texel columns (each grid row once per chunk); then the back-traced taps of a whole row
// (a loop the compiler vectorises), then the RGBA samples four floats at a time. fs and is hold 9 w
// floats and 3 w ints of scratch.
KERNEL_CLONES
void dyeRows(const DyePass& d, int y0, int y1, float* fs, int* is) {
    const int w = d.w, h = d.h, nx = d.nx;
    const std::size_t n = static_cast<std::size_t>(w);
    // Two grid rows spread over the texel columns (x then y components), tagged with their grid row.
    float* spread[2] = {fs, fs + 2 * n};
    int tag[2] = {-1, -1};
    float* __restrict vx = fs + 4 * n;
    float* __restrict vy = vx + n;
    float* __restrict fx = vy + n;
    float* __restrict fy = fx + n;
    float* __restrict wg = fy + n;
    int* __restrict off = is;
    int* __restrict dx = off + n;
    int* __restrict dy = dx + n;
    auto spreadRow = [&](int j, int keep) {
        if (tag[0] == j) return spread[0];
        if (tag[1] == j) return spread[1];
        const int slot = tag[0] == keep ? 1 : 0;
        float* __restrict ex = spread[slot];
        float* __restrict ey = ex + n;
        const float* rx = d.velX + static_cast<std::ptrdiff_t>(j) * nx;
        const float* ry = d.velY + static_cast<std::ptrdiff_t>(j) * nx;
        auto one = [&](int x) {
            const CpuFluidSolver::Tap& t = d.cols[x];
            ex[x] = rx[t.i0] + (rx[t.i1] - rx[t.i0]) * t.f;
            ey[x] = ry[t.i0] + (ry[t.i1] - ry[t.i0]) * t.f;
        };
        // Eight columns at a time where their taps lie in eight cells of the row: the taps are picked
        // out of those cells by lane.
        for (int g = 0; g < d.groupCount; ++g) {
            const CpuFluidSolver::SpreadGroup& sg = d.groups[g];
            const int x0 = 8 * g;
            if (sg.base < 0) {
                for (int x = x0; x < x0 + 8; ++x) one(x);
                continue;
            }
            I8 m0, m1;
            std::memcpy(&m0, sg.i0, sizeof m0);
            std::memcpy(&m1, sg.i1, sizeof m1);
            const F8& f = *reinterpret_cast<const F8*>(sg.f);
            const F8& cx = *reinterpret_cast<const F8*>(rx + sg.base);
            const F8& cy = *reinterpret_cast<const F8*>(ry + sg.base);
            const F8 ax = __builtin_shuffle(cx, m0), bx = __builtin_shuffle(cx, m1);
            const F8 ay = __builtin_shuffle(cy, m0), by = __builtin_shuffle(cy, m1);
            *reinterpret_cast<F8*>(ex + x0) = ax + (bx - ax) * f;
            *reinterpret_cast<F8*>(ey + x0) = ay + (by - ay) * f;
        }
        for (int x = 8 * d.groupCount; x < w; ++x) one(x);
        tag[slot] = j;
        return ex;
    };
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float kx = d.kx, ky = d.ky, exponent = d.exponent;
    const F4 color = d.color;
    const float* __restrict src = d.src;
    for (int y = y0; y < y1; ++y) {
        const CpuFluidSolver::Tap& ty = d.rows[y];
        const float* __restrict a = spreadRow(ty.i0, ty.i1);
        const float* __restrict b = spreadRow(ty.i1, ty.i0);
        const float fy0 = static_cast<float>(y), t = ty.f;
        for (int x = 0; x < w; ++x) {
            vx[x] = a[x] + (b[x] - a[x]) * t;
            vy[x] = a[n + x] + (b[n + x] - a[n + x]) * t;
        }
        dyeTrace(vx, vy, fy0, kx, ky, w, h, off, dx, dy, fx, fy);
        std::fill(wg, wg + w, 0.0f);
        if (y >= d.by0 && y < d.by1) {
            // The exponents first (a loop the compiler vectorises), then the exps.
            const float dy = (fy0 + 0.5f) / fh - d.origin.y, ox = d.origin.x;
            for (int x = d.bx0; x < d.bx1; ++x) {
                const float dx = (static_cast<float>(x) + 0.5f) / fw - ox;
                wg[x] = -exponent * std::sqrt(dx * dx + dy * dy);
            }
            for (int x = d.bx0; x < d.bx1; ++x) wg[x] = std::clamp(std::exp(wg[x]), 0.0f, 1.0f);
        }
        float* out = d.dst + static_cast<std::ptrdiff_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const float* r0 = src + off[x];
            const float* r1 = r0 + dy[x];
            const F4 a00 = load4(r0), a01 = load4(r0 + dx[x]);
            const F4 a10 = load4(r1), a11 = load4(r1 + dx[x]);
            const F4 p = a00 + (a01 - a00) * fx[x];
            const F4 q = a10 + (a11 - a10) * fx[x];
            const F4 s = p + (q - p) * fy[x];
            store4(out + 4 * x, s + (color - s) * wg[x]);
        }
    }
}

}  // namespace

void CpuFluidSolver::dye(Crew& crew, const StepArgs& a, const Plane2& velocity, int most) {
    const float dt = a.dt, exponent = a.exponent;
    const Vector2 origin = a.s.dyeOrigin;
    const Color& c = a.s.injectionColor;
    const int w = grid_.textureWidth, h = grid_.textureHeight;
    const float fnx = static_cast<float>(grid_.nx), fny = static_cast<float>(grid_.ny);
    DyePass d;
    d.src = dyeNext_.data();
    d.dst = dye_.data();
    d.velX = velocity.x.data();
    d.velY = velocity.y.data();
    d.cols = texelCols_.data();
    d.rows = texelRows_.data();
    d.groups = spreadGroups_.data();
    d.groupCount = static_cast<int>(spreadGroups_.size());
    d.w = w;
    d.h = h;
    d.nx = grid_.nx;
    d.kx = dt * fny / fnx * static_cast<float>(w);
    d.ky = dt * static_cast<float>(h);
    d.color = F4{c.r, c.g, c.b, c.a};
    d.exponent = exponent;
    d.origin = origin + Vector2(0.5f);
    d.bx0 = d.bx1 = d.by0 = d.by1 = 0;
    if (exponent > 0) {
        const float r = kWeightCut / exponent;
        window(d.origin.x, r, w, d.bx0, d.bx1);
        window(d.origin.y, r, h, d.by0, d.by1);
    } else if (std::abs(d.origin.x) < 1e6f && std::abs(d.origin.y) < 1e6f) {
        d.bx1 = w;
        d.by1 = h;
    }
    const int blocks = static_cast<int>(dyeBlocks_.size());
    // A team converts each block to display bytes while its rows are still in the member's cache.
    std::uint8_t* bytes = crew.team && bytes_.size() == dyeNext_.size() ? bytes_.data() : nullptr;
    auto block = [&](int b) {
        const int y0 = dyeBlocks_[static_cast<std::size_t>(b)] * kDyeBlockRows;
        const int y1 = std::min(y0 + kDyeBlockRows, h);
        dyeRows(d, y0, y1, crew.scratch->f.data(), crew.scratch->i.data());
        if (bytes) {
            const std::size_t at = static_cast<std::size_t>(y0) * 4 * static_cast<std::size_t>(w);
            toBytes(d.dst + at, bytes + at, static_cast<std::size_t>(y1 - y0) * 4 * static_cast<std::size_t>(w));
        }
    };
    if (!crew.team) {
        for (int b = 0; b < blocks; ++b) block(b);
        return;
    }
    // A member takes the blocks of its own share, then whatever the others have not taken yet: a member
    // slowed down (by another program on its core) does not hold the step up.
    for (int k = 0; k < crew.size; ++k) {
        const int q = (crew.member + k) % crew.size;
        const int end = static_cast<int>(static_cast<long long>(blocks) * (q + 1) / crew.size);
        std::atomic<int>& next = dyeClaims_[q].next;
        for (int b = next.fetch_add(1, std::memory_order_relaxed); b < end;
             b = next.fetch_add(1, std::memory_order_relaxed)) {
            block(b);
            if (--most == 0) return;
        }
    }
}

int CpuFluidSolver::teamSize(const FluidStep& s) const {
    if (serial_ || !pool_) return 1;
    const long long cells = static_cast<long long>(grid_.nx) * grid_.ny;
    const long long texels = static_cast<long long>(grid_.textureWidth) * grid_.textureHeight;
    const long long passes = 2LL * std::max(s.jacobiRounds, 0) * (s.diffuse ? 3 : 1);
    const long long work = cells * (kAdvectCellCost + passes) + texels * kDyeTexelCost;
    const int most = std::min(pool_->threadCount(), engine::ThreadPool::kMaxTeam);
    return static_cast<int>(std::clamp<long long>(work / kCellsPerMember, 1, most));
}

void CpuFluidSolver::passes(Crew& c) {
    if (job_.velocity && !job_.solo) velocityPasses(c, *job_.in, *job_.out);
    if (job_.velocity && job_.solo) {
        // Whole on one member with no phase ends, while the others make the dye: member 1, which the
        // same worker runs from step to step (so that the planes stay in its core's cache), unless it
        // is late: a member that has made a block of dye takes them then.
        auto solo = [&] {
            if (velocityTaken_.exchange(true, std::memory_order_relaxed)) return;
            Crew alone;
            alone.scratch = &scratch_.back();
            velocityPasses(alone, *job_.in, *job_.out);
        };
        if (c.member != std::min(1, c.size - 1) && job_.dye) dye(c, dyeArgs_, *job_.dyeVelocity, 1);
        solo();
    }
    if (job_.dye) dye(c, dyeArgs_, *job_.dyeVelocity);
}

void CpuFluidSolver::velocityPasses(Crew& c, const Plane2& in, Plane2& out) {
    const FluidStep& s = args_.s;
    const float dt = args_.dt, exponent = args_.exponent;
    const Vector2 f = args_.f;
    // Each pass is a phase whose chunks (rows, or bands of rows) go to the members, who wait at its end
    // for the chunks still running.
    advect(c, in, dt, s.diffuse, s.diffuseAlpha);
    if (s.diffuse) {
        // The result ends in V2.
        const JacobiPlane planes[2] = {{&v2_.x, &v3_.x}, {&v2_.y, &v3_.y}};
        // The first passes run whole where a plane stays in a core's cache (whole passes cost no more
        // there) or where the weight settles it within them.
        const bool settle = static_cast<long long>(grid_.nx) * grid_.ny <= kCachedPlaneCells || s.diffuseBeta >= kSettleBeta;
        jacobiRounds(c, planes, 2, s.jacobiRounds, s.diffuseBeta, settle);
    }
    force(c, v2_, v3_, s.forceOrigin, f, exponent);
    // V2 is free again: its x plane holds alpha times the divergence.
    pSetup(c, v3_, v2_.x, p1_, s.pressureAlpha, s.jacobiRounds > 0);
    const JacobiPlane pressure = {&p1_, &v2_.x};
    jacobiRounds(c, &pressure, 1, s.jacobiRounds, s.pressureBeta, false);
    pFinish(c, v3_, p1_, out);
}

void CpuFluidSolver::Member::operator()(int m, engine::ThreadPool::Team& t) const {
    Crew c;
    c.member = m;
    c.size = t.size();
    c.team = &t;
    c.scratch = &solver->scratch_[static_cast<std::size_t>(m)];
    solver->passes(c);
}

void CpuFluidSolver::post(int members) {
    velocityTaken_.store(false, std::memory_order_relaxed);
    if (job_.dye)
        for (int q = 0; q < members; ++q)
            dyeClaims_[q].next.store(static_cast<int>(static_cast<long long>(dyeBlocks_.size()) * q / members),
                                     std::memory_order_relaxed);
    pool_->start(run_, members, member_);
}

void CpuFluidSolver::keepShown(long next) {
    if (wanted_ != 0 && wanted_ < next) texture_->settle();
}

void CpuFluidSolver::payDye() {
    join();
    if (made_ == states_) return;
    keepShown(states_);
    // The dye pass makes the new dye in dye_ from the old one, now in dyeNext_.
    dyeArgs_ = args_;
    dye_.swap(dyeNext_);
    made_ = states_;
    const int members = teamSize(args_.s);
    job_ = Job{};
    job_.dye = true;
    job_.dyeVelocity = &v1_[cur_];
    if (members > 1) {
        bytesOf_ = bytes_.empty() ? 0 : made_;
        post(members);
        join();
    } else {
        bytesOf_ = 0;
        Crew c;
        c.scratch = &scratch_.back();
        passes(c);
    }
}

void CpuFluidSolver::step(const FluidStep& s) {
    join();
    StepArgs next;
    next.s = s;
    next.dt = std::isfinite(s.dt) && s.dt > 0 ? s.dt : 0.0f;
    next.exponent = std::max(s.forceExponent, 0.0f);
    // A force that is not a number pushes nothing.
    const bool push = finite(s.forceVector) && finite(s.forceOrigin);
    next.f = push ? s.forceVector : Vector2(0);
    const int members = teamSize(s);
    // The velocity passes whole on one member pay when they cost no more than the dye pass they run
    // beside (a plane that small gains little from being shared out).
    const long long cells = static_cast<long long>(grid_.nx) * grid_.ny;
    const long long texels = static_cast<long long>(grid_.textureWidth) * grid_.textureHeight;
    const long long rounds = std::max(s.jacobiRounds, 0);
    const long long diffusion = !s.diffuse ? 0 : s.diffuseBeta >= kSettleBeta ? 2 * kSettlePasses : 4 * rounds;
    const long long velocityWork = cells * (kAdvectCellCost + kForceCellCost + 2 * rounds + diffusion);
    const bool solo = members > 1 && velocityWork <= texels * kDyeTexelCost;
    if (!solo) payDye();
    const bool owed = made_ != states_;
    // This run makes the owed dye (the last state) or, not solo, this step's.
    keepShown(solo ? (owed ? states_ : made_) : states_ + 1);
    job_ = Job{};
    job_.velocity = true;
    job_.solo = solo;
    // Beside a dye pass the velocity passes write the other V1; alone they go in place (a big grid's
    // planes stay where they are).
    job_.in = &v1_[cur_];
    job_.out = &v1_[solo ? 1 - cur_ : cur_];
    if (owed) {
        // The last step's dye pass, along the velocity it made, beside this step's velocity passes.
        dyeArgs_ = args_;
        dye_.swap(dyeNext_);
        made_ = states_;
        job_.dye = true;
        job_.dyeVelocity = &v1_[cur_];
        bytesOf_ = bytes_.empty() ? 0 : made_;
    }
    args_ = next;
    if (solo) cur_ = 1 - cur_;
    ++states_;
    if (!solo) {
        // The dye pass follows the velocity passes in the same run (or on the caller).
        dyeArgs_ = args_;
        dye_.swap(dyeNext_);
        made_ = states_;
        job_.dye = true;
        job_.dyeVelocity = job_.out;
        bytesOf_ = members > 1 && !bytes_.empty() ? made_ : 0;
    }
    if (members > 1) {
        // The whole run is left to the pool's workers until something reads the solver.
        post(members);
    } else {
        Crew c;
        c.scratch = &scratch_.back();
        passes(c);
    }
}

void CpuFluidSolver::readDye(std::vector<Color>& out) {
    payDye();
    const std::size_t n = dye_.size() / 4;
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = Color(dye_[4 * k], dye_[4 * k + 1], dye_[4 * k + 2], dye_[4 * k + 3]);
}

void CpuFluidSolver::readVelocity(std::vector<Vector2>& out) {
    join();
    const Plane2& v = v1_[cur_];
    const std::size_t n = v.x.size();
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = Vector2(v.x[k], v.y[k]);
}

void CpuFluidSolver::reset(const std::vector<Color>* dye) {
    join();
    texture_->settle();
    for (Plane2* p : {&v1_[0], &v1_[1], &v2_, &v3_}) {
        std::fill(p->x.begin(), p->x.end(), 0.0f);
        std::fill(p->y.begin(), p->y.end(), 0.0f);
    }
    std::fill(p1_.begin(), p1_.end(), 0.0f);
    // A dye pass still owed is dropped with the dye it would have made.
    made_ = ++states_;
    bytesOf_ = 0;
    const std::size_t n = dye_.size() / 4;
    const bool given = dye && dye->size() == n;
    for (std::size_t k = 0; k < n; ++k) {
        const Color c = given ? (*dye)[k] : Color(0, 0, 0, 0);
        dye_[4 * k] = c.r;
        dye_[4 * k + 1] = c.g;
        dye_[4 * k + 2] = c.b;
        dye_[4 * k + 3] = c.a;
    }
}

void CpuFluidSolver::setUniformVelocity(Vector2 v) {
    // The owed dye pass goes along the velocity of its step.
    payDye();
    std::fill(v1_[cur_].x.begin(), v1_[cur_].x.end(), v.x);
    std::fill(v1_[cur_].y.begin(), v1_[cur_].y.end(), v.y);
}

double CpuFluidSolver::divergenceRms(const Plane2& w) const {
    join();
    const int nx = grid_.nx, ny = grid_.ny;
    double sum = 0;
    int n = 0;
    for (int j = 1; j < ny - 1; ++j)
        for (int i = 1; i < nx - 1; ++i) {
            const std::size_t c = static_cast<std::size_t>(j) * nx + i;
            const double d = ((w.x[c + 1] - w.x[c - 1]) + (w.y[c + nx] - w.y[c - nx])) * 0.5 * ny;
            sum += d * d;
            ++n;
        }
    return n ? std::sqrt(sum / n) : 0.0;
}

std::shared_ptr<engine::Texture> CpuFluidSolver::displayTexture() {
    if (shown_ == states_) return texture_;
    // Bytes a team makes (or is still to make) are the texture's once something reads it.
    if (made_ != states_ || bytesOf_ == states_) {
        wanted_ = states_;
        texture_->setPendingPixels(this);
        return texture_;
    }
    join();
    showDye();
    return texture_;
}

void CpuFluidSolver::settle(engine::Texture&) {
    const long want = wanted_;
    wanted_ = 0;
    join();
    // The state asked for is the last one, whose dye pass is still owed, or the one dye_ holds.
    if (want > made_) payDye();
    showDye();
}

void CpuFluidSolver::showDye() {
    if (shown_ == made_) return;
    shown_ = made_;
    std::vector<std::uint8_t>& px = texture_->mutableData();
    if (bytesOf_ == made_ && px.size() == bytes_.size()) {
        // The dye pass made them: the texture takes them, and the old ones are made over by the next.
        px.swap(bytes_);
        bytesOf_ = 0;
    } else if (px.size() != dye_.size()) {
        toBytes(dye_.data(), px.data(), std::min(dye_.size(), px.size()));
    } else {
        // The dye pass's blocks on the dye pass's chunks: each thread converts the rows it has just made.
        const int w = grid_.textureWidth, h = grid_.textureHeight;
        const std::size_t row = 4 * static_cast<std::size_t>(w);
        rows(static_cast<int>(dyeBlocks_.size()), kDyeTexelCost * w * kDyeBlockRows, [&](int b0, int b1) {
            for (int b = b0; b < b1; ++b) {
                const int y0 = dyeBlocks_[static_cast<std::size_t>(b)] * kDyeBlockRows;
                const std::size_t at = static_cast<std::size_t>(y0) * row;
                const std::size_t rowsHere = static_cast<std::size_t>(std::min(kDyeBlockRows, h - y0));
                toBytes(dye_.data() + at, px.data() + at, rowsHere * row);
            }
        });
    }
    texture_->apply();
}

FluidGrid FluidGrid::make(int resolution, int textureWidth, int textureHeight) {
    FluidGrid g;
    g.resolution = std::clamp(resolution, kMinResolution, kMaxResolution);
    g.textureWidth = std::clamp(textureWidth, 1, kMaxTexture);
    g.textureHeight = std::clamp(textureHeight, 1, kMaxTexture);
    g.h = std::max(1, static_cast<int>(static_cast<long long>(g.resolution) * g.textureHeight / g.textureWidth));
    g.h = std::min(g.h, kMaxResolution);
    g.nx = ((g.resolution + 7) / 8) * 8;
    g.ny = ((g.h + 7) / 8) * 8;
    g.groupsX = (g.resolution + 7) / 8;
    g.groupsY = (g.h + 7) / 8;
    return g;
}

std::unique_ptr<FluidSolver> makeCpuFluidSolver(const FluidGrid& grid, int threads) {
    return std::make_unique<CpuFluidSolver>(grid, threads);
}

}  // namespace StableFluids
