#include "games/growth/procedural/FluidSolver.h"

#include "platform/core/Log.h"

namespace StableFluids {

std::unique_ptr<FluidSolver> makeFluidSolver(const FluidGrid& grid, const std::string& backend, const std::string&,
                                             const std::string&) {
    if (backend != "cpu" && backend != "auto" && backend != "gpu")
        engine::Log::warning("FluidJelly: unknown backend \"" + backend + "\", using the CPU one");
    return makeCpuFluidSolver(grid);
}

}  // namespace StableFluids
