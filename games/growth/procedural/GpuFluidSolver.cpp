/*
 * Runs the fluid step by binding textures and numbers into one shared input set, in_, and drawing
 * a shader pass into another texture. The factories build the six grid kernels and the dye pass,
 * then allocate and zero the textures; a solver is handed out only if all of that succeeds.
 * Between steps v1_ holds the velocity and dye1_ the dye, while the other textures are scratch
 * space that a step overwrites. Stepping, reading back, resetting and finishing first check that
 * the renderer is still the one the solver was built on.
 */
#include "games/growth/procedural/GpuFluidSolver.h"

#include <algorithm>
#include <cmath>

#include "games/growth/procedural/FluidJelly.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/render/RenderBackend.h"

using engine::Color;
using engine::Graphics;
using engine::PassInputs;
using engine::PassShader;
using engine::RenderTexture;
using engine::RenderTextureFormat;
using engine::Vector2;
using engine::Vector4;

namespace StableFluids {

namespace {

// The position in this list is the kernel's number: it becomes KERNEL in the source and the index
// into kernels_. The FluidJelly constants passed to run must therefore keep the same order.
const char* kKernelNames[6] = {"Advect", "Force", "PSetup", "PFinish", "Jacobi1", "Jacobi2"};

// The kernel's own source: the file with KERNEL defined ahead of it (after any #version line).
std::string kernelSource(const std::string& source, int kernel) {
    // The #line directive restarts the numbering after the added define, so compiler messages
    // refer to lines of the shader file itself.
    return "#define KERNEL " + std::to_string(kernel) + "\n#line 1\n" + source;
}

}  // namespace

std::unique_ptr<GpuFluidSolver> GpuFluidSolver::create(const FluidGrid& grid, const std::string& compute,
                                                       const std::string& shader, std::string* error, Storage storage) {
    auto compute_ = engine::Resources::readText(compute, ".glsl");
    auto shader_ = engine::Resources::readText(shader, ".glsl");
    if (!compute_ || !shader_) {
        // When both files are missing, the message names the compute one.
        if (error) *error = "shader asset not found: " + (compute_ ? shader : compute) + ".glsl";
        return nullptr;
    }
    return createFromSource(grid, *compute_, *shader_, error, storage);
}

std::unique_ptr<GpuFluidSolver> GpuFluidSolver::createFromSource(const FluidGrid& grid, const std::string& computeSource,
                                                                 const std::string& dyeSource, std::string* error,
                                                                 Storage storage) {
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<GpuFluidSolver> s(new GpuFluidSolver(grid, storage));
    if (!s->init(computeSource, dyeSource, error)) return nullptr;
    return s;
}

GpuFluidSolver::~GpuFluidSolver() = default;

bool GpuFluidSolver::init(const std::string& computeSource, const std::string& dyeSource, std::string* error) {
    engine::RenderBackend& b = Graphics::backend();
    // Remembered so that usable can tell when the passes and textures belong to a renderer that
    // has since been replaced.
    generation_ = Graphics::generation();
    for (int k = 0; k < 6; ++k) {
        kernels_[k] = std::make_shared<PassShader>(std::string("stable fluids ") + kKernelNames[k],
                                                   kernelSource(computeSource, k));
        if (!b.buildPass(kernels_[k], error)) return false;
    }
    dyePass_ = std::make_shared<PassShader>("dye sheet", dyeSource);
    if (!b.buildPass(dyePass_, error)) return false;
    const bool half = storage_ == Storage::Half;
    const RenderTextureFormat two = half ? RenderTextureFormat::RGHalf : RenderTextureFormat::RGFloat;
    const RenderTextureFormat one = half ? RenderTextureFormat::RHalf : RenderTextureFormat::RFloat;
    const RenderTextureFormat four = half ? RenderTextureFormat::RGBAHalf : RenderTextureFormat::RGBAFloat;
    auto make = [&](int w, int h, RenderTextureFormat f) {
        auto t = std::make_shared<RenderTexture>(w, h, f);
        t->filterMode = engine::FilterMode::Bilinear;
        return t;
    };
    v1_ = make(grid_.nx, grid_.ny, two);
    v2_ = make(grid_.nx, grid_.ny, two);
    v3_ = make(grid_.nx, grid_.ny, two);
    p1_ = make(grid_.nx, grid_.ny, one);
    p2_ = make(grid_.nx, grid_.ny, one);
    dye1_ = make(grid_.textureWidth, grid_.textureHeight, four);
    dye2_ = make(grid_.textureWidth, grid_.textureHeight, four);
    // Clearing does two jobs: it gives the first step a zero state, and it shows whether this
    // renderer can draw into the chosen formats at all.
    for (const auto& t : {v1_, v2_, v3_, p1_, p2_, dye1_, dye2_})
        if (!b.clearRenderTexture(t, Vector4(0))) {
            if (error) *error = std::string("cannot draw into ") + engine::formatName(t->format()) + " textures here";
            return false;
        }
    return true;
}

bool GpuFluidSolver::usable() {
    if (Graphics::generation() == generation_) return true;
    // failed_ is shared with run and never reset, so a solver logs at most one warning in its
    // lifetime, whichever problem comes first.
    if (!failed_) engine::Log::warning("GpuFluidSolver: the renderer it was made on is gone; the dye stands still");
    failed_ = true;
    return false;
}

void GpuFluidSolver::run(int kernel, const PassInputs& in, const std::shared_ptr<RenderTexture>& out) {
    // Numbers 0 to 5 pick a grid kernel; 6 picks the dye pass.
    const auto& pass = kernel < 6 ? kernels_[kernel] : dyePass_;
    if (!Graphics::backend().drawPass(pass, in, out) && !failed_) {
        engine::Log::warning(std::string("GpuFluidSolver: pass \"") + pass->name() + "\" failed");
        failed_ = true;
    }
    ++passes_;
}

void GpuFluidSolver::jacobi(int kernel, const std::shared_ptr<RenderTexture>& b, const std::shared_ptr<RenderTexture>& x,
                            const std::shared_ptr<RenderTexture>& scratch, int rounds, float alpha, float beta) {
    // Jacobi2 relaxes the two-channel velocity and Jacobi1 the one-channel pressure; the kernels
    // differ in the input names they read.
    const bool two = kernel == FluidJelly::Jacobi2;
    const char* xName = two ? "X2_in" : "X1_in";
    in_.clear();
    in_.set(two ? "B2_in" : "B1_in", b).set("Alpha", alpha).set("Beta", beta);
    // Each round draws twice, because a pass reads one texture while writing another. Ending on
    // the write to x means the caller never has to ask which texture holds the result.
    for (int k = 0; k < rounds; ++k) {
        in_.set(xName, x);
        run(kernel, in_, scratch);
        in_.set(xName, scratch);
        run(kernel, in_, x);
    }
}

// The textures are reused within a step, so the order of passes matters: each result must be
// consumed before its texture is written again. With 20 rounds the count is 4 single passes plus
// 40 for diffusion and 40 for pressure, 84 in all; without diffusion it is 44.
void GpuFluidSolver::step(const FluidStep& s) {
    passes_ = 0;
    if (!usable()) return;
    engine::RenderBackend& b = Graphics::backend();
    // A negative, infinite or NaN frame time becomes zero, so nothing is carried along by it.
    const float dt = std::isfinite(s.dt) && s.dt > 0 ? s.dt : 0.0f;
    const float exponent = std::max(s.forceExponent, 0.0f);
    in_.clear();
    in_.set("Time", s.time).set("DeltaTime", dt).set("U_in", v1_);
    run(FluidJelly::Advect, in_, v2_);
    if (s.diffuse) {
        // The old velocity in v1_ is no longer needed after advection, so it can hold the fixed
        // right-hand side while v2_ is relaxed in place, with v3_ as scratch.
        b.copyTexture(v2_, v1_);
        jacobi(FluidJelly::Jacobi2, v1_, v2_, v3_, s.jacobiRounds, s.diffuseAlpha, s.diffuseBeta);
    }
    in_.clear();
    in_.set("W_in", v2_).set("ForceOrigin", s.forceOrigin).set("ForceExponent", exponent).set("ForceVector", s.forceVector);
    run(FluidJelly::Force, in_, v3_);
    in_.clear();
    in_.set("W_in", v3_);
    // v2_ is free again once the force pass has read it, and now takes the right-hand side of the
    // pressure solve. v3_ must stay untouched until PFinish reads it.
    run(FluidJelly::PSetup, in_, v2_);
    // The pressure solve starts from zero in each step, not from the previous step's pressure.
    b.clearRenderTexture(p1_, Vector4(0));
    jacobi(FluidJelly::Jacobi1, v2_, p1_, p2_, s.jacobiRounds, s.pressureAlpha, s.pressureBeta);
    in_.clear();
    in_.set("W_in", v3_).set("P_in", p1_);
    run(FluidJelly::PFinish, in_, v1_);
    const int gridPasses = passes_;
    in_.clear();
    const Color& c = s.injectionColor;
    in_.set("_MainTex", dye1_)
        .set("_VelocityField", v1_)
        .set("_ForceOrigin", s.dyeOrigin)
        .set("_ForceExponent", exponent)
        .set("_InjectionColor", Vector4(c.r, c.g, c.b, c.a))
        .set("_DeltaTime", dt);
    run(6, in_, dye2_);
    // The dye pass cannot read and write one texture, so it draws into dye2_ and the swap makes
    // that the current dye.
    std::swap(dye1_, dye2_);
    // Takes the dye pass back out of the count that lastPassCount reports.
    passes_ = gridPasses;
    in_.clear();  // holds no texture between steps
}

void GpuFluidSolver::readDye(std::vector<Color>& out) {
    std::vector<float> v;
    const std::size_t n = static_cast<std::size_t>(grid_.textureWidth) * static_cast<std::size_t>(grid_.textureHeight);
    // On any failure the caller still gets one clear colour per texel, so the output size never
    // depends on success.
    if (!usable() || !Graphics::backend().readRenderTexture(dye1_, v) || v.size() != 4 * n) {
        out.assign(n, Color::clear());
        return;
    }
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = Color(v[4 * k], v[4 * k + 1], v[4 * k + 2], v[4 * k + 3]);
}

void GpuFluidSolver::readVelocity(std::vector<Vector2>& out) {
    std::vector<float> v;
    const std::size_t n = static_cast<std::size_t>(grid_.nx) * static_cast<std::size_t>(grid_.ny);
    // Velocity has two channels, so a valid readback holds exactly two floats per cell.
    if (!usable() || !Graphics::backend().readRenderTexture(v1_, v) || v.size() != 2 * n) {
        out.assign(n, Vector2(0));
        return;
    }
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = Vector2(v[2 * k], v[2 * k + 1]);
}

void GpuFluidSolver::reset(const std::vector<Color>* dye) {
    if (!usable()) return;
    engine::RenderBackend& b = Graphics::backend();
    for (const auto& t : {v1_, v2_, v3_, p1_, p2_, dye2_}) b.clearRenderTexture(t, Vector4(0));
    const std::size_t n = static_cast<std::size_t>(grid_.textureWidth) * static_cast<std::size_t>(grid_.textureHeight);
    // A dye image whose size differs from the texture's is ignored and the dye is cleared, as with
    // no image.
    if (dye && dye->size() == n) {
        std::vector<float> v(4 * n);
        for (std::size_t k = 0; k < n; ++k) {
            const Color& c = (*dye)[k];
            v[4 * k] = c.r;
            v[4 * k + 1] = c.g;
            v[4 * k + 2] = c.b;
            v[4 * k + 3] = c.a;
        }
        b.writeRenderTexture(dye1_, v);
    } else {
        b.clearRenderTexture(dye1_, Vector4(0));
    }
}

// The next step swaps the two dye textures, so a pointer kept across it refers to the one no
// longer current.
std::shared_ptr<engine::Texture> GpuFluidSolver::displayTexture() { return dye1_; }

void GpuFluidSolver::finish() {
    if (usable()) Graphics::backend().finish();
}

}  // namespace StableFluids
