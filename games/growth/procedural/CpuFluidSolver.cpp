#include "games/growth/procedural/CpuFluidSolver.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ThreadPool.h"
#include "platform/render/Texture.h"

using engine::Color;
using engine::Vector2;

namespace StableFluids {

namespace {

// Below exp(-17) a weight changes nothing a float dye or velocity can show; cells farther than that
// from an origin are skipped.
constexpr float kWeightCut = 17.0f;

// Rows per thread chunk so that a chunk holds at least this many cells.
constexpr int kCellsPerChunk = 32768;

struct Bilinear {
    int i0, i1, j0, j1;
    float fx, fy;
};

// Clamp-to-edge bilinear taps at continuous cell coordinates (cell centres at whole numbers).
inline Bilinear taps(float px, float py, int w, int h) {
    px = std::clamp(px, 0.0f, static_cast<float>(w - 1));
    py = std::clamp(py, 0.0f, static_cast<float>(h - 1));
    Bilinear b;
    b.i0 = static_cast<int>(px);
    b.j0 = static_cast<int>(py);
    b.i1 = std::min(b.i0 + 1, w - 1);
    b.j1 = std::min(b.j0 + 1, h - 1);
    b.fx = px - static_cast<float>(b.i0);
    b.fy = py - static_cast<float>(b.j0);
    return b;
}

inline float sample(const float* p, const Bilinear& b, int w) {
    const float* r0 = p + static_cast<std::ptrdiff_t>(b.j0) * w;
    const float* r1 = p + static_cast<std::ptrdiff_t>(b.j1) * w;
    float a = r0[b.i0] + (r0[b.i1] - r0[b.i0]) * b.fx;
    float c = r1[b.i0] + (r1[b.i1] - r1[b.i0]) * b.fx;
    return a + (c - a) * b.fy;
}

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

void resizePlane(std::vector<float>& p, std::size_t n) { p.assign(n, 0.0f); }

}  // namespace

CpuFluidSolver::CpuFluidSolver(const FluidGrid& grid, int threads) : grid_(grid) {
    if (threads == 0) pool_ = &engine::ThreadPool::shared();
    else if (threads > 1) {
        ownPool_ = std::make_unique<engine::ThreadPool>(threads);
        pool_ = ownPool_.get();
    } else serial_ = true;
    const std::size_t cells = static_cast<std::size_t>(grid_.nx) * static_cast<std::size_t>(grid_.ny);
    for (Plane2* p : {&v1_, &v2_, &v3_}) {
        resizePlane(p->x, cells);
        resizePlane(p->y, cells);
    }
    resizePlane(p1_, cells);
    resizePlane(p2_, cells);
    const std::size_t texels =
        static_cast<std::size_t>(grid_.textureWidth) * static_cast<std::size_t>(grid_.textureHeight);
    for (int c = 0; c < 4; ++c) {
        resizePlane(dye_[c], texels);
        resizePlane(scratch_[c], texels);
    }
    texture_ = std::make_shared<engine::Texture>(grid_.textureWidth, grid_.textureHeight, Color(0, 0, 0, 0));
    texture_->filterMode = engine::FilterMode::Bilinear;
}

CpuFluidSolver::~CpuFluidSolver() = default;

template <class F>
void CpuFluidSolver::rows(int n, F&& body) {
    const int width = std::max(grid_.nx, grid_.textureWidth);
    if (serial_ || !pool_) {
        body(0, n);
        return;
    }
    pool_->run(n, body, std::max(1, kCellsPerChunk / std::max(width, 1)));
}

void CpuFluidSolver::advect(const Plane2& u, Plane2& out, float dt) {
    const int nx = grid_.nx, ny = grid_.ny;
    const float k = dt * static_cast<float>(ny);
    const float* __restrict ux = u.x.data();
    const float* __restrict uy = u.y.data();
    float* __restrict ox = out.x.data();
    float* __restrict oy = out.y.data();
    rows(ny, [&](int j0, int j1) {
        for (int j = j0; j < j1; ++j)
            for (int i = 0; i < nx; ++i) {
                const std::size_t c = static_cast<std::size_t>(j) * nx + i;
                Bilinear b = taps(static_cast<float>(i) - ux[c] * k, static_cast<float>(j) - uy[c] * k, nx, ny);
                ox[c] = sample(ux, b, nx);
                oy[c] = sample(uy, b, nx);
            }
    });
}

namespace {

// One row of a Jacobi pass: (left + right + below + above + alpha * b) / beta, neighbours clamped.
inline void jacobiRow(const float* __restrict c, const float* __restrict dn, const float* __restrict up,
                      const float* __restrict b, float* __restrict o, int nx, float alpha, float inv) {
    o[0] = (c[0] + c[std::min(1, nx - 1)] + dn[0] + up[0] + alpha * b[0]) * inv;
    for (int i = 1; i < nx - 1; ++i) o[i] = (c[i - 1] + c[i + 1] + dn[i] + up[i] + alpha * b[i]) * inv;
    if (nx > 1) {
        const int l = nx - 1;
        o[l] = (c[l - 1] + c[l] + dn[l] + up[l] + alpha * b[l]) * inv;
    }
}

// Two Jacobi passes x -> (scratch) -> out over rows [j0, j1) in one sweep: the first pass's rows are made
// just ahead of the second's in a ring of three rows, so each sweep reads x and b once. The numbers are
// those of two separate passes.
void jacobiPair(const float* x, const float* b, float* out, int nx, int ny, int j0, int j1, float alpha,
                float beta) {
    thread_local std::vector<float> ring;
    if (ring.size() < static_cast<std::size_t>(3 * nx)) ring.resize(static_cast<std::size_t>(3 * nx));
    const float inv = 1.0f / beta;
    auto row = [nx](const float* p, int j) { return p + static_cast<std::ptrdiff_t>(j) * nx; };
    auto mid = [&](int j) { return ring.data() + static_cast<std::ptrdiff_t>(j % 3) * nx; };
    int next = std::max(j0 - 1, 0);
    for (int j = j0; j < j1; ++j) {
        const int need = std::min(j + 1, ny - 1);
        for (; next <= need; ++next)
            jacobiRow(row(x, next), row(x, std::max(next - 1, 0)), row(x, std::min(next + 1, ny - 1)), row(b, next),
                      mid(next), nx, alpha, inv);
        jacobiRow(mid(j), mid(std::max(j - 1, 0)), mid(need), row(b, j), out + static_cast<std::ptrdiff_t>(j) * nx, nx,
                  alpha, inv);
    }
}

}  // namespace

void CpuFluidSolver::jacobiRounds(std::vector<float>& x, const std::vector<float>& b, std::vector<float>& scratch,
                                  int rounds, float alpha, float beta) {
    const int nx = grid_.nx, ny = grid_.ny;
    for (int k = 0; k < rounds; ++k) {
        rows(ny, [&](int j0, int j1) { jacobiPair(x.data(), b.data(), scratch.data(), nx, ny, j0, j1, alpha, beta); });
        x.swap(scratch);
    }
}

void CpuFluidSolver::force(const Plane2& w, Plane2& out, Vector2 origin, Vector2 f, float exponent) {
    const int nx = grid_.nx, ny = grid_.ny;
    out.x = w.x;  // same size: a copy without allocation
    out.y = w.y;
    if (f.x == 0 && f.y == 0) return;
    // Centred origin to uv; cells beyond the cut keep W_in exactly.
    const Vector2 o = origin + Vector2(0.5f);
    int i0 = 0, i1 = nx, j0 = 0, j1 = ny;
    if (exponent > 0) {
        const float r = kWeightCut / exponent;
        window(o.x, r, nx, i0, i1);
        window(o.y, r, ny, j0, j1);
    }
    if (i0 >= i1 || j0 >= j1) return;
    float* __restrict ox = out.x.data();
    float* __restrict oy = out.y.data();
    rows(j1 - j0, [&](int a, int b) {
        for (int j = j0 + a; j < j0 + b; ++j) {
            const float dy = (static_cast<float>(j) + 0.5f) / static_cast<float>(ny) - o.y;
            for (int i = i0; i < i1; ++i) {
                const float dx = (static_cast<float>(i) + 0.5f) / static_cast<float>(nx) - o.x;
                const float wgt = std::exp(-exponent * std::sqrt(dx * dx + dy * dy));
                const std::size_t c = static_cast<std::size_t>(j) * nx + i;
                ox[c] += f.x * wgt;
                oy[c] += f.y * wgt;
            }
        }
    });
}

void CpuFluidSolver::pSetup(const Plane2& w, std::vector<float>& div, std::vector<float>& p) {
    const int nx = grid_.nx, ny = grid_.ny;
    const float half = 0.5f * static_cast<float>(ny);
    rows(ny, [&](int j0, int j1) {
        for (int j = j0; j < j1; ++j) {
            const std::size_t r = static_cast<std::size_t>(j) * nx;
            const float* __restrict wx = w.x.data() + r;
            const float* __restrict wd = w.y.data() + static_cast<std::size_t>(std::max(j - 1, 0)) * nx;
            const float* __restrict wu = w.y.data() + static_cast<std::size_t>(std::min(j + 1, ny - 1)) * nx;
            float* __restrict d = div.data() + r;
            float* __restrict pp = p.data() + r;
            for (int i = 0; i < nx; ++i) {
                const float l = wx[std::max(i - 1, 0)], rt = wx[std::min(i + 1, nx - 1)];
                d[i] = ((rt - l) + (wu[i] - wd[i])) * half;
                pp[i] = 0;
            }
        }
    });
}

void CpuFluidSolver::pFinish(const Plane2& w, const std::vector<float>& p, Plane2& out) {
    const int nx = grid_.nx, ny = grid_.ny;
    const float half = 0.5f * static_cast<float>(ny);
    rows(ny, [&](int j0, int j1) {
        for (int j = j0; j < j1; ++j) {
            const std::size_t r = static_cast<std::size_t>(j) * nx;
            const float* __restrict pc = p.data() + r;
            const float* __restrict pd = p.data() + static_cast<std::size_t>(std::max(j - 1, 0)) * nx;
            const float* __restrict pu = p.data() + static_cast<std::size_t>(std::min(j + 1, ny - 1)) * nx;
            const float* __restrict wx = w.x.data() + r;
            const float* __restrict wy = w.y.data() + r;
            float* __restrict ox = out.x.data() + r;
            float* __restrict oy = out.y.data() + r;
            for (int i = 0; i < nx; ++i) {
                const float gx = (pc[std::min(i + 1, nx - 1)] - pc[std::max(i - 1, 0)]) * half;
                ox[i] = wx[i] - gx;
                oy[i] = wy[i] - (pu[i] - pd[i]) * half;
            }
        }
    });
}

void CpuFluidSolver::dye(float dt, Vector2 origin, float exponent, const Color& c) {
    const int w = grid_.textureWidth, h = grid_.textureHeight, nx = grid_.nx, ny = grid_.ny;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float fnx = static_cast<float>(nx), fny = static_cast<float>(ny);
    // Texel displacement per unit of velocity.
    const float kx = dt * fny / fnx * fw, ky = dt * fh;
    const Vector2 o = origin + Vector2(0.5f);
    int bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
    if (exponent > 0) {
        const float r = kWeightCut / exponent;
        window(o.x, r, w, bx0, bx1);
        window(o.y, r, h, by0, by1);
    } else if (std::abs(o.x) < 1e6f && std::abs(o.y) < 1e6f) {
        bx1 = w;
        by1 = h;
    }
    const float col[4] = {c.r, c.g, c.b, c.a};
    rows(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float v = (static_cast<float>(y) + 0.5f) / fh;
            const float vy = v * fny - 0.5f;
            const bool inBand = y >= by0 && y < by1;
            const std::size_t r = static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / fw;
                Bilinear bv = taps(u * fnx - 0.5f, vy, nx, ny);
                const float velx = sample(v1_.x.data(), bv, nx), vely = sample(v1_.y.data(), bv, nx);
                Bilinear bd = taps(static_cast<float>(x) - velx * kx, static_cast<float>(y) - vely * ky, w, h);
                float wgt = 0;
                if (inBand && x >= bx0 && x < bx1) {
                    const float dx = u - o.x, dy = v - o.y;
                    wgt = std::clamp(std::exp(-exponent * std::sqrt(dx * dx + dy * dy)), 0.0f, 1.0f);
                }
                for (int ch = 0; ch < 4; ++ch) {
                    const float s = sample(dye_[ch].data(), bd, w);
                    scratch_[ch][r + x] = s + (col[ch] - s) * wgt;
                }
            }
        }
    });
    for (int ch = 0; ch < 4; ++ch) dye_[ch].swap(scratch_[ch]);
}

void CpuFluidSolver::step(const FluidStep& s) {
    const float dt = std::isfinite(s.dt) && s.dt > 0 ? s.dt : 0.0f;
    advect(v1_, v2_, dt);
    if (s.diffuse) {
        v1_.x = v2_.x;
        v1_.y = v2_.y;
        // Each round is the pair V2 -> V3 -> V2; the result ends in V2.
        jacobiRounds(v2_.x, v1_.x, v3_.x, s.jacobiRounds, s.diffuseAlpha, s.diffuseBeta);
        jacobiRounds(v2_.y, v1_.y, v3_.y, s.jacobiRounds, s.diffuseAlpha, s.diffuseBeta);
    }
    force(v2_, v3_, s.forceOrigin, s.forceVector, std::max(s.forceExponent, 0.0f));
    pSetup(v3_, v2_.x, p1_);
    jacobiRounds(p1_, v2_.x, p2_, s.jacobiRounds, s.pressureAlpha, s.pressureBeta);
    pFinish(v3_, p1_, v1_);
    dye(dt, s.dyeOrigin, std::max(s.forceExponent, 0.0f), s.injectionColor);
    textureStale_ = true;
}

void CpuFluidSolver::readDye(std::vector<Color>& out) {
    const std::size_t n = dye_[0].size();
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = Color(dye_[0][k], dye_[1][k], dye_[2][k], dye_[3][k]);
}

void CpuFluidSolver::readVelocity(std::vector<Vector2>& out) {
    const std::size_t n = v1_.x.size();
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = Vector2(v1_.x[k], v1_.y[k]);
}

void CpuFluidSolver::reset(const std::vector<Color>* dye) {
    for (Plane2* p : {&v1_, &v2_, &v3_}) {
        std::fill(p->x.begin(), p->x.end(), 0.0f);
        std::fill(p->y.begin(), p->y.end(), 0.0f);
    }
    std::fill(p1_.begin(), p1_.end(), 0.0f);
    std::fill(p2_.begin(), p2_.end(), 0.0f);
    const std::size_t n = dye_[0].size();
    for (std::size_t k = 0; k < n; ++k) {
        Color c = dye && dye->size() == n ? (*dye)[k] : Color(0, 0, 0, 0);
        dye_[0][k] = c.r;
        dye_[1][k] = c.g;
        dye_[2][k] = c.b;
        dye_[3][k] = c.a;
    }
    textureStale_ = true;
}

void CpuFluidSolver::setUniformVelocity(Vector2 v) {
    std::fill(v1_.x.begin(), v1_.x.end(), v.x);
    std::fill(v1_.y.begin(), v1_.y.end(), v.y);
}

double CpuFluidSolver::divergenceRms(const Plane2& w) const {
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
    if (!textureStale_) return texture_;
    textureStale_ = false;
    std::vector<std::uint8_t>& px = texture_->mutableData();
    const std::size_t n = dye_[0].size();
    auto byte = [](float f) {
        f = std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
        return static_cast<std::uint8_t>(f * 255.0f + 0.5f);
    };
    for (std::size_t k = 0; k < n && 4 * k + 3 < px.size(); ++k)
        for (int ch = 0; ch < 4; ++ch) px[4 * k + ch] = byte(dye_[ch][k]);
    texture_->apply();
    return texture_;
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
