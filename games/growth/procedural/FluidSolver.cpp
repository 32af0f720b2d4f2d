/*
 * Prepares the numerical weights of a step and chooses the solver that will run it. The two
 * functions are independent: a surface calls makeFluidSolver once for its grid and stepWeights for
 * each step. Every case in which the GPU solver is not returned ends at the CPU one.
 */
#include "games/growth/procedural/FluidSolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "games/growth/procedural/GpuFluidSolver.h"
#include "platform/core/Log.h"
#include "platform/render/RenderBackend.h"

namespace StableFluids {

FluidStep stepWeights(int ny, float dt, float viscosity) {
    FluidStep s;
    s.dt = dt;
    // With ny = 512, dt = 1/60 and viscosity 0.000001, diffuseAlpha comes to about 228.9 and
    // diffuseBeta to 232.9.
    const float dx = 1.0f / static_cast<float>(std::max(ny, 1));
    const float nu = std::isfinite(viscosity) ? viscosity : 0.0f;
    // dt * viscosity of 0 makes the diffusion the identity (its weight a would be infinite).
    s.diffuse = dt * nu > 0;
    s.diffuseAlpha = s.diffuse ? dx * dx / (dt * nu) : 0;
    s.diffuseBeta = s.diffuseAlpha + 4;
    // A tiny positive product can still overflow the quotient. The infinite weights stay in the
    // step, so a back end must test diffuse before using them.
    if (!std::isfinite(s.diffuseBeta)) s.diffuse = false;
    s.pressureAlpha = -dx * dx;
    s.pressureBeta = 4;
    return s;
}

std::unique_ptr<FluidSolver> makeFluidSolver(const FluidGrid& grid, const std::string& backend,
                                             const std::string& compute, const std::string& shader) {
    if (backend != "cpu" && backend != "auto" && backend != "gpu")
        engine::Log::warning("FluidJelly: unknown backend \"" + backend + "\", using the CPU one");
    if (backend == "gpu" || backend == "auto") {
        engine::RenderBackend& device = engine::Graphics::backend();
        const bool gl = std::strcmp(device.name(), "opengl") == 0;
        // Applies to "auto" alone; an explicit "gpu" goes on to the next branch even on a software
        // device.
        if (gl && backend == "auto" && device.softwareDevice()) {
            // A software rasteriser pays a large fixed cost per pass: the CPU solver is many times faster.
            engine::Log::info("FluidJelly: the OpenGL device draws in software, solving on the CPU");
        } else if (gl) {
            std::string why;
            if (auto gpu = GpuFluidSolver::create(grid, compute, shader, &why)) {
                engine::Log::info("FluidJelly: solving " + std::to_string(grid.nx) + " x " + std::to_string(grid.ny) +
                                  " cells on the GPU");
                return gpu;
            }
            engine::Log::warning("FluidJelly: the GPU solver cannot run (" + why + "), using the CPU one");
        } else if (backend == "gpu") {
            engine::Log::info("FluidJelly: the GPU solver needs the OpenGL renderer, using the CPU one");
        }
    }
    return makeCpuFluidSolver(grid);
}

}  // namespace StableFluids
