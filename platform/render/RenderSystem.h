#pragma once
// Draws a scene: every enabled camera in depth order sees the enabled renderers of its culling mask,
// lit by the main directional light, then the UI quads on top. Runs as the scene's render phase when
// Engine::setRenderEnabled(true); the backend in force (Graphics::backend) does the drawing.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/SceneSystem.h"
#include "platform/render/RenderFrame.h"

namespace engine {

class Renderer;
class Texture;

class RenderSystem : public SceneSystem {
public:
    explicit RenderSystem(Scene& scene) : SceneSystem(scene) {}

    void render() override;
    // What the next render would hand the backend.
    RenderFrame buildFrame();
    // Renders once now and returns the pixels when the backend keeps them (GL), else nullptr.
    std::shared_ptr<Texture> renderToTexture();
    int framesRendered() const { return frames_; }

    // Renderers register themselves while enabled.
    void add(Renderer& r);
    void remove(Renderer& r);
    const std::vector<Renderer*>& renderers() const { return renderers_; }

    // The UI fills the draw list each rendered frame (screen quads over everything, world quads in each camera).
    // Returns the provider it replaces.
    static std::function<void(UiDrawList&)> setUiDrawListProvider(std::function<void(UiDrawList&)> provider);

private:
    std::vector<Renderer*> renderers_;
    int frames_ = 0;
};

}  // namespace engine
