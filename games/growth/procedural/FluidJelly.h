#pragma once
// A jelly surface whose colour is a dye picture stirred by a two-dimensional fluid. The surface keeps a
// queue of dye injections and runs one solver step every frame and one more for every injection queued;
// its mesh renderer's material shows the dye as "_MainTex". The solver runs on the OpenGL renderer when
// one is drawing and on the CPU otherwise; both give the same field.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "games/growth/procedural/FluidSolver.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {
class Material;
class Texture;
}  // namespace engine

namespace StableFluids {

class FluidJelly : public engine::Behaviour {
public:
    // One queued injection.
    struct FluidInfo {
        float amount = 0;  // seconds of injection left
        engine::Color color;
        engine::Vector2 uvPoint{0};  // 0..1 on the surface
    };
    enum Kernels { Advect = 0, Force = 1, PSetup = 2, PFinish = 3, Jacobi1 = 4, Jacobi2 = 5 };
    static constexpr float kFarOffset = 10000000.0f;
    static constexpr float kForceScale = 0.025f;

    int _resolution = 512;        // grid width before rounding; at least 8
    float _viscosity = 0.000001f;
    float _force = 300;
    float _exponent = 200;
    int _textureWidth = 512;
    int _textureHeight = 512;
    bool mouseTestEnabled = true;
    std::string _compute = "shaders/stable_fluids";  // the solver's passes on the OpenGL back end
    std::string _shader = "shaders/dye_sheet";       // the dye pass
    std::string backend = "auto";  // "cpu", "gpu" or "auto" (the GPU while OpenGL draws on a hardware device)

    std::shared_ptr<engine::Material> _material;
    std::vector<FluidInfo> _fluidInfos;  // oldest first
    engine::Color _injectionColor{0, 0, 0, 0};  // kept between steps that inject nothing

    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

    // Queues an injection, then runs one step at once.
    void addFluid(float amount, const engine::Color& clr, engine::Vector2 uv);
    // One solver step over the frame time.
    void UpdateFluid();
    // One solver step over `dt` (the frame time in UpdateFluid).
    void stepWith(float dt);
    // The queue's first entry, or nullptr.
    FluidInfo* getFirstFluidInfo();
    // The mouse test: while the pointer is held over this surface, a red entry at the pointer.
    bool getUV(FluidInfo& info) const;

    // Readbacks of the dye, from an 8-bit copy taken when the dye has changed since the last one: a texel
    // whose coverage rounds to 0 is undyed (alpha 0); a dyed one reads its dye colour and its coverage.
    engine::Color getPixelColor(engine::Vector2 uv);
    // Share of dyed samples (every 50th texel) within a squared RGB distance 0.09 of color1.
    float calculateColorPercent(const engine::Color& color1);
    // Share of dyed samples strictly nearer to color1 than to color2; 0.5 with none dyed.
    float calculateResult(const engine::Color& color1, const engine::Color& color2);

    // The solver, made at start (or at the first step before it); nullptr before.
    FluidSolver* solver() { return _solver.get(); }
    const FluidGrid& grid() const { return _grid; }
    // Steps run since start (tests count the steps a frame runs).
    long stepCount() const { return _steps; }
    // The parameters of the last step.
    const FluidStep& lastStep() const { return _last; }
    // Replaces the solver (tests run both back ends on one surface).
    void setSolver(std::unique_ptr<FluidSolver> s);

private:
    void ensureSolver();
    const std::vector<engine::Color>& texture2D();

    FluidGrid _grid;
    std::unique_ptr<FluidSolver> _solver;
    FluidStep _last;
    long _steps = 0;
    std::vector<engine::Color> _texture2D;
    long _texture2DStep = -1;
};

// Registers FluidJelly and FluitInjecter; listed in the registerGame of each game that has a surface.
void registerFluidTypes();

}  // namespace StableFluids
