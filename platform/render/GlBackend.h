#pragma once
// The OpenGL backend (3.3 core or ES 3): lit meshes, built geometry and UI quads, into the window's
// framebuffer or into an offscreen framebuffer whose pixels capture() reads. Needs a current context.
#include <memory>
#include <string>

#include "platform/render/RenderBackend.h"

namespace engine {

// What the last frame cost in GL calls.
struct DrawStats {
    int drawCalls = 0;         // every draw call, UI ones included
    int uiDrawCalls = 0;       // of them, UI quad batches
    int instancedDraws = 0;    // of them, runs of one mesh drawn instanced
    int batchedInstances = 0;  // mesh draws those runs stand for
    int materialChanges = 0;   // material state set
    int textureBinds = 0;
    int uiQuadsUploaded = 0;   // UI quads whose vertices went to the device (none while the list is kept)
};

class GlBackend : public RenderBackend {
public:
    enum class Target { Window, Offscreen };
    // nullptr (and the reason in `error`) when the current context cannot run it.
    static std::unique_ptr<GlBackend> create(Target target, std::string* error = nullptr);
    ~GlBackend() override;

    const char* name() const override { return "opengl"; }
    bool softwareDevice() const override;
    void draw(const RenderFrame& frame) override;
    std::shared_ptr<Texture> capture() override;

    // Render textures as OpenGL textures with a framebuffer each; passes as programs of their own.
    bool clearRenderTexture(const std::shared_ptr<RenderTexture>& t, Vector4 value) override;
    bool writeRenderTexture(const std::shared_ptr<RenderTexture>& t, const std::vector<float>& values) override;
    bool readRenderTexture(const std::shared_ptr<RenderTexture>& t, std::vector<float>& out) override;
    bool readRenderTexturePixel(const std::shared_ptr<RenderTexture>& t, int x, int y, Vector4& out) override;
    bool copyTexture(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) override;
    bool blit(const std::shared_ptr<RenderTexture>& src, const std::shared_ptr<RenderTexture>& dst) override;
    bool buildPass(const std::shared_ptr<const PassShader>& s, std::string* error = nullptr) override;
    bool drawPass(const std::shared_ptr<const PassShader>& s, const PassInputs& in,
                  const std::shared_ptr<RenderTexture>& target) override;
    void finish() override;

    const DrawStats& lastFrameStats() const;
    // Batching (on by default): runs of one mesh, sub-mesh and opaque material go as one instanced draw,
    // and state already set is not set again. Off draws every command on its own, setting all its state.
    void setBatching(bool on);
    bool batching() const;

private:
    GlBackend();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
