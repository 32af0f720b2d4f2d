#pragma once
// The drawing device: the null backend for tests, or OpenGL (GlBackend). One is in force at a time.
#include <memory>
#include <string>

#include "platform/render/RenderFrame.h"
#include "platform/render/Texture.h"

namespace engine {

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    virtual void draw(const RenderFrame& frame) = 0;
    // Pixels of the last frame drawn (bottom row first); nullptr when the backend keeps none.
    virtual std::shared_ptr<Texture> capture() { return nullptr; }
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
};

}  // namespace engine
