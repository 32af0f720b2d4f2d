#pragma once
// The drawing device: the null backend for tests, or OpenGL (GlBackend). One is in force at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/RenderFrame.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Texture.h"

namespace engine {

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    // True when the device rasterises in software on the CPU (per-pass costs are then far above a GPU's).
    virtual bool softwareDevice() const { return false; }
    virtual void draw(const RenderFrame& frame) = 0;
    // Pixels of the last frame drawn (bottom row first); nullptr when the backend keeps none.
    virtual std::shared_ptr<Texture> capture() { return nullptr; }

    // Render textures. Each call answers false (doing nothing) when the backend cannot do it or the
    // arguments do not fit; values are floats, bottom row first, channels interleaved.
    // Sets every texel to `value` (its first channels).
    virtual bool clearRenderTexture(const std::shared_ptr<RenderTexture>& t, Vector4 value);
    // Replaces the content; `values` must hold t->valueCount() floats.
    virtual bool writeRenderTexture(const std::shared_ptr<RenderTexture>& t, const std::vector<float>& values);
    // The whole content (valueCount() floats, as stored: half or 8-bit rounding shows).
    virtual bool readRenderTexture(const std::shared_ptr<RenderTexture>& t, std::vector<float>& out);
    // One texel, its channels in x..w (the missing ones 0); false outside the texture.
    virtual bool readRenderTexturePixel(const std::shared_ptr<RenderTexture>& t, int x, int y, Vector4& out);
    // src into dst: the same size and format; false otherwise (and for src == dst).
    virtual bool copyTexture(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst);
    // src stretched over dst, sampled bilinearly at dst's texel centres (edges clamped); channels dst has
    // that src lacks read 0 (alpha 1). Any sizes and formats; false for src == dst.
    virtual bool blit(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst);
    // Compiles the pass (kept until the shader is gone); false and the reason when it cannot be built here.
    virtual bool buildPass(const std::shared_ptr<const PassShader>& s, std::string* error = nullptr);
    // Runs the pass over every texel of `target`. False when it cannot be built or when `target` is also
    // one of its inputs (a texture is never read and written by one pass).
    virtual bool drawPass(const std::shared_ptr<const PassShader>& s, const PassInputs& in,
                          const std::shared_ptr<RenderTexture>& target);
    // Waits until everything asked of the device is done (timing).
    virtual void finish() {}
};

// Draws nothing; keeps the last frame so tests can read what would have been drawn.
class NullBackend : public RenderBackend {
public:
    const char* name() const override { return "null"; }
    void draw(const RenderFrame& frame) override {
        last_ = frame;
        ++frames_;
    }
    const RenderFrame& lastFrame() const { return last_; }
    int frames() const { return frames_; }

    // Render textures as float copies; shader passes are not run here (buildPass says so).
    bool clearRenderTexture(const std::shared_ptr<RenderTexture>& t, Vector4 value) override;
    bool writeRenderTexture(const std::shared_ptr<RenderTexture>& t, const std::vector<float>& values) override;
    bool readRenderTexture(const std::shared_ptr<RenderTexture>& t, std::vector<float>& out) override;
    bool readRenderTexturePixel(const std::shared_ptr<RenderTexture>& t, int x, int y, Vector4& out) override;
    bool copyTexture(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) override;
    bool blit(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) override;
    bool buildPass(const std::shared_ptr<const PassShader>& s, std::string* error = nullptr) override;

private:
    RenderFrame last_;
    int frames_ = 0;
};

class Graphics {
public:
    // The backend in force (a NullBackend until one is set).
    static RenderBackend& backend();
    // Replaces the backend; null puts a NullBackend back. The old one is destroyed here.
    static void setBackend(std::unique_ptr<RenderBackend> b);
    // Counts setBackend calls: what was made on one backend is gone once this has moved on.
    static std::uint64_t generation();
};

}  // namespace engine
