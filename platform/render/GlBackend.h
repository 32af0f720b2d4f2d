#pragma once
// The OpenGL backend (3.3 core or ES 3): lit meshes, built geometry and UI quads, into the window's
// framebuffer or into an offscreen framebuffer whose pixels capture() reads. Needs a current context.
#include <memory>
#include <string>

#include "platform/render/RenderBackend.h"

namespace engine {

class GlBackend : public RenderBackend {
public:
    enum class Target { Window, Offscreen };
    // nullptr (and the reason in `error`) when the current context cannot run it.
    static std::unique_ptr<GlBackend> create(Target target, std::string* error = nullptr);
    ~GlBackend() override;

    const char* name() const override { return "opengl"; }
    void draw(const RenderFrame& frame) override;
    std::shared_ptr<Texture> capture() override;

private:
    GlBackend();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
