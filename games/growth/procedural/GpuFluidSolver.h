#pragma once
// The GPU back end of the dye surface's solver: the same step as CpuFluidSolver, as full-screen passes
// into render textures on the renderer in force (the OpenGL one). Velocity V1..V3 and pressure P1, P2 are
// grid-sized two- and one-channel textures, the dye two W x H four-channel ones; storage is half float
// (or float, for comparisons). A step is 84 grid passes, one texture copy and the dye pass, with no
// readback; readDye/readVelocity read the textures back when asked.
#include <memory>
#include <string>
#include <vector>

#include "games/growth/procedural/FluidSolver.h"
#include "platform/render/RenderTexture.h"

namespace StableFluids {

class GpuFluidSolver : public FluidSolver {
public:
    enum class Storage { Half, Float };
    // nullptr and the reason when the renderer in force cannot run it: shader assets missing or not
    // compiling, or textures of the storage format that cannot be drawn into.
    static std::unique_ptr<GpuFluidSolver> create(const FluidGrid& grid, const std::string& compute,
                                                  const std::string& shader, std::string* error = nullptr,
                                                  Storage storage = Storage::Half);
    // The same from shader source text (the grid passes' file and the dye pass's).
    static std::unique_ptr<GpuFluidSolver> createFromSource(const FluidGrid& grid, const std::string& computeSource,
                                                            const std::string& dyeSource, std::string* error = nullptr,
                                                            Storage storage = Storage::Half);
    ~GpuFluidSolver() override;

    const char* name() const override { return "gpu"; }
    const FluidGrid& grid() const override { return grid_; }
    void step(const FluidStep& s) override;
    void readDye(std::vector<engine::Color>& out) override;
    void readVelocity(std::vector<engine::Vector2>& out) override;
    void reset(const std::vector<engine::Color>* dye = nullptr) override;
    // The current dye texture itself (it changes with every step: ask again after stepping).
    std::shared_ptr<engine::Texture> displayTexture() override;

    Storage storage() const { return storage_; }
    // Passes run by the last step (84 with diffusion, the texture copy and the dye pass not counted).
    int lastPassCount() const { return passes_; }
    // Waits for the device (timing).
    void finish();

private:
    explicit GpuFluidSolver(const FluidGrid& grid, Storage storage) : grid_(grid), storage_(storage) {}
    bool init(const std::string& computeSource, const std::string& dyeSource, std::string* error);
    // False (logged once) when the renderer has changed since the solver was made.
    bool usable();
    void run(int kernel, const engine::PassInputs& in, const std::shared_ptr<engine::RenderTexture>& out);
    // `rounds` pairs x -> scratch -> x with the right-hand side b fixed; the result ends in x.
    void jacobi(int kernel, const std::shared_ptr<engine::RenderTexture>& b,
                const std::shared_ptr<engine::RenderTexture>& x, const std::shared_ptr<engine::RenderTexture>& scratch,
                int rounds, float alpha, float beta);

    FluidGrid grid_;
    Storage storage_;
    std::uint64_t generation_ = 0;
    bool failed_ = false;
    int passes_ = 0;
    std::shared_ptr<const engine::PassShader> kernels_[6];
    std::shared_ptr<const engine::PassShader> dyePass_;
    std::shared_ptr<engine::RenderTexture> v1_, v2_, v3_, p1_, p2_, dye1_, dye2_;
    engine::PassInputs in_;
};

}  // namespace StableFluids
