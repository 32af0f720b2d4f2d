#pragma once
// The dye surface's solver: a two-dimensional incompressible fluid on a grid of cells that carries a
// dye picture, stepped in the stable-fluids manner (advection, viscous diffusion by Jacobi rounds, an
// external force, pressure projection, dye transport and injection). Two back ends give the same field:
// CpuFluidSolver (float planes, rows over a thread pool) and GpuFluidSolver (passes into render
// textures on the OpenGL renderer).
//
// Conventions both back ends keep:
// - Cell (i, j) of the NX x NY grid has its centre at uv ((i + 0.5) / NX, (j + 0.5) / NY); texel (x, y)
//   of the W x H dye at ((x + 0.5) / W, (y + 0.5) / H); row 0 is the bottom (v = 0).
// - Velocity is in grid heights per second (dx = 1 / NY on both axes): a velocity v moves a point by
//   v * dt * (NY / NX, 1) in uv.
// - Neighbour fetches and bilinear samples clamp to the edge.
// - "Centred" origins are uv - (0.5, 0.5).
// - The dye is stored premultiplied: rgb is colour times coverage, a the coverage (0 where undyed).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace engine {
class Texture;
}

namespace StableFluids {

// Grid and dye sizes derived from the surface's settings, in integer arithmetic.
struct FluidGrid {
    static constexpr int kMinResolution = 8;
    static constexpr int kMaxResolution = 2048;
    static constexpr int kMaxTexture = 4096;

    int resolution = kMinResolution;  // after the clamp to [8, 2048]
    int textureWidth = 1, textureHeight = 1;
    int h = kMinResolution;           // resolution * height / width, at least 1
    int nx = kMinResolution, ny = kMinResolution;  // rounded up to multiples of 8
    int groupsX = 1, groupsY = 1;     // 8 x 8 thread groups per dispatch

    // Texture sizes are clamped to [1, 4096] (a zero width would divide by zero).
    static FluidGrid make(int resolution, int textureWidth, int textureHeight);
};

// What one step needs, worked out once by the surface and handed to the back end.
struct FluidStep {
    float dt = 0;                  // >= 0 and finite
    float time = 0;                // time since start
    bool diffuse = true;           // false when dt * viscosity <= 0: diffusion is the identity then
    float diffuseAlpha = 0;        // dx^2 / (dt * viscosity)
    float diffuseBeta = 4;         // diffuseAlpha + 4
    float pressureAlpha = 0;       // -dx^2
    float pressureBeta = 4;
    engine::Vector2 forceOrigin{0};   // centred
    engine::Vector2 forceVector{0};
    float forceExponent = 200;
    engine::Vector2 dyeOrigin{0};     // centred; 10,000,000 away when nothing is injected
    engine::Color injectionColor{0, 0, 0, 0};
    int jacobiRounds = 20;         // pairs of Jacobi passes per phase
};

class FluidSolver {
public:
    virtual ~FluidSolver() = default;
    virtual const char* name() const = 0;
    virtual const FluidGrid& grid() const = 0;
    // One whole step.
    virtual void step(const FluidStep& s) = 0;
    // The dye, W x H premultiplied RGBA, bottom row first.
    virtual void readDye(std::vector<engine::Color>& out) = 0;
    // The velocity, NX x NY, bottom row first.
    virtual void readVelocity(std::vector<engine::Vector2>& out) = 0;
    // Replaces the dye (W x H colours; other sizes are ignored) and clears the velocity.
    virtual void reset(const std::vector<engine::Color>* dye = nullptr) = 0;
    // The texture the surface's material shows, brought up to date with the dye.
    virtual std::shared_ptr<engine::Texture> displayTexture() = 0;
};

// The CPU back end. `threads` as engine::ThreadPool (0: the shared pool).
std::unique_ptr<FluidSolver> makeCpuFluidSolver(const FluidGrid& grid, int threads = 0);
// The back end a surface asks for: "cpu", "gpu" (the CPU one, with a log line, where the renderer
// cannot run it) or "auto" (the GPU one while the OpenGL renderer draws, else the CPU one).
// A step over `dt` on a grid of `ny` rows with its solver weights set; the rest as FluidStep's defaults.
// A dt or viscosity of 0 (or one that is not a number) leaves diffusion out.
FluidStep stepWeights(int ny, float dt, float viscosity);

std::unique_ptr<FluidSolver> makeFluidSolver(const FluidGrid& grid, const std::string& backend,
                                             const std::string& compute, const std::string& shader);

}  // namespace StableFluids
