/*
 * Advances velocity and dye on the CPU with one function, step, that runs advection, diffusion,
 * force, pressure projection and dye transport in that order. Each pass reads finished arrays and
 * writes a separate one, so the order in which cells are visited does not affect the result. Only
 * v1 and dye carry over from one step to the next; p is zeroed before each pressure solve.
 */
#pragma once
// A plain single-threaded dye solver written straightforwardly from the step's kernels: one struct per
// cell, clamped fetches through a helper, a vector made per pass, a division and an exp per cell. The
// benchmarks measure the CPU back end against it, and the tests check that the back end's rearranged
// loops still compute the same field (up to float rounding).
#include <algorithm>
#include <cmath>
#include <vector>

#include "games/growth/procedural/FluidSolver.h"

namespace StableFluids {

struct PlainFluidSolver {
    struct V2 {
        float x = 0, y = 0;
    };
    int nx, ny, w, h;
    std::vector<V2> v1;
    std::vector<float> p;
    std::vector<engine::Color> dye;
    explicit PlainFluidSolver(const FluidGrid& g)
        : nx(g.nx), ny(g.ny), w(g.textureWidth), h(g.textureHeight), v1(static_cast<std::size_t>(nx * ny)),
          p(static_cast<std::size_t>(nx * ny)), dye(static_cast<std::size_t>(w * h), engine::Color(0, 0, 0, 0)) {}
    template <class T>
    static T at(const std::vector<T>& f, int i, int j, int W, int H) {
        // Clamping makes a neighbour outside the grid read the edge cell itself, which is the
        // boundary rule for all passes.
        i = std::clamp(i, 0, W - 1);
        j = std::clamp(j, 0, H - 1);
        return f[static_cast<std::size_t>(j * W + i)];
    }
    template <class T>
    static T bilinear(const std::vector<T>& f, float x, float y, int W, int H) {
        x = std::clamp(x, 0.0f, static_cast<float>(W - 1));
        y = std::clamp(y, 0.0f, static_cast<float>(H - 1));
        // The coordinates are already non-negative, so truncation equals floor. For x = 2.25, i is
        // 2 and fx is 0.25: three quarters of cell 2 and one quarter of cell 3. At x = W - 1, fx
        // is 0 and at clamps i + 1.
        int i = static_cast<int>(x), j = static_cast<int>(y);
        float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
        T a = at(f, i, j, W, H), b = at(f, i + 1, j, W, H), c = at(f, i, j + 1, W, H), d = at(f, i + 1, j + 1, W, H);
        return lerp(lerp(a, b, fx), lerp(c, d, fx), fy);
    }
    static V2 lerp(V2 a, V2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
    static engine::Color lerp(engine::Color a, engine::Color b, float t) { return a + (b - a) * t; }

    void step(const FluidStep& s) {
        std::vector<V2> v2(v1.size());
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                V2 u = v1[static_cast<std::size_t>(j * nx + i)];
                // Looks upstream for the value that arrives here. Velocity counts grid heights per
                // unit of time, so both axes scale by ny: with ny = 64, u.x = 0.5 and dt = 0.02
                // the sample lies 0.64 cells to the left.
                v2[static_cast<std::size_t>(j * nx + i)] =
                    bilinear(v1, static_cast<float>(i) - u.x * s.dt * ny, static_cast<float>(j) - u.y * s.dt * ny, nx, ny);
            }
        // The right-hand side stays fixed at the advected velocity while v2 is relaxed. This runs
        // whatever s.diffuse says.
        std::vector<V2> b = v2;
        // Two sweeps per round, matching the GPU solver's pairs of passes.
        for (int k = 0; k < 2 * s.jacobiRounds; ++k) {
            std::vector<V2> out(v2.size());
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    V2 l = at(v2, i - 1, j, nx, ny), r = at(v2, i + 1, j, nx, ny), d = at(v2, i, j - 1, nx, ny),
                       t = at(v2, i, j + 1, nx, ny), c = b[static_cast<std::size_t>(j * nx + i)];
                    out[static_cast<std::size_t>(j * nx + i)] = {
                        (l.x + r.x + d.x + t.x + s.diffuseAlpha * c.x) / s.diffuseBeta,
                        (l.y + r.y + d.y + t.y + s.diffuseAlpha * c.y) / s.diffuseBeta};
                }
            v2 = out;
        }
        std::vector<V2> v3(v2.size());
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // Distance is measured from the cell centre, with the grid's middle at zero: for
                // nx = 4, cell 0 lies at 0.125 - 0.5 = -0.375.
                float dx = (i + 0.5f) / nx - 0.5f - s.forceOrigin.x, dy = (j + 0.5f) / ny - 0.5f - s.forceOrigin.y;
                float wgt = std::exp(-s.forceExponent * std::sqrt(dx * dx + dy * dy));
                V2 x = v2[static_cast<std::size_t>(j * nx + i)];
                v3[static_cast<std::size_t>(j * nx + i)] = {x.x + s.forceVector.x * wgt, x.y + s.forceVector.y * wgt};
            }
        std::vector<float> div(v3.size());
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                div[static_cast<std::size_t>(j * nx + i)] =
                    ((at(v3, i + 1, j, nx, ny).x - at(v3, i - 1, j, nx, ny).x) +
                     (at(v3, i, j + 1, nx, ny).y - at(v3, i, j - 1, nx, ny).y)) * ny / 2.0f;
        std::fill(p.begin(), p.end(), 0.0f);
        for (int k = 0; k < 2 * s.jacobiRounds; ++k) {
            std::vector<float> out(p.size());
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    out[static_cast<std::size_t>(j * nx + i)] =
                        (at(p, i - 1, j, nx, ny) + at(p, i + 1, j, nx, ny) + at(p, i, j - 1, nx, ny) +
                         at(p, i, j + 1, nx, ny) + s.pressureAlpha * div[static_cast<std::size_t>(j * nx + i)]) /
                        s.pressureBeta;
            p = out;
        }
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                V2 x = v3[static_cast<std::size_t>(j * nx + i)];
                // Subtracting the pressure gradient removes most of the divergence the solve was
                // given.
                v1[static_cast<std::size_t>(j * nx + i)] = {
                    x.x - (at(p, i + 1, j, nx, ny) - at(p, i - 1, j, nx, ny)) * ny / 2.0f,
                    x.y - (at(p, i, j + 1, nx, ny) - at(p, i, j - 1, nx, ny)) * ny / 2.0f};
            }
        std::vector<engine::Color> next(dye.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
                // Maps a texel centre to cell coordinates, where whole numbers are cell centres;
                // the half cell is subtracted for that reason.
                V2 vel = bilinear(v1, u * nx - 0.5f, v * ny - 0.5f, nx, ny);
                // Horizontal velocity is in grid heights, so ny / nx turns it into a fraction of
                // the width before scaling to texels. With nx = 128, ny = 64, w = 512, vel.x = 1
                // and dt = 0.02 the shift is 5.12 texels.
                engine::Color c = bilinear(dye, x - vel.x * s.dt * ny / nx * w, y - vel.y * s.dt * h, w, h);
                float dx = u - 0.5f - s.dyeOrigin.x, dy = v - 0.5f - s.dyeOrigin.y;
                float wgt = std::clamp(std::exp(-s.forceExponent * std::sqrt(dx * dx + dy * dy)), 0.0f, 1.0f);
                // At the dye origin the weight is 1 and the injection colour replaces the carried
                // dye entirely; dt plays no part in this blend.
                next[static_cast<std::size_t>(y * w + x)] = lerp(c, s.injectionColor, wgt);
            }
        dye = next;
    }
};

}  // namespace StableFluids
