#pragma once
// Draws a scene: every enabled camera in depth order sees the enabled renderers of its culling mask,
// lit by the main directional light, then the UI quads on top. Runs as the scene's render phase when
// Engine::setRenderEnabled(true); the backend in force (Graphics::backend) does the drawing.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/SceneSystem.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/WorldMatrices.h"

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

    // Renderers register themselves while enabled (each knows its place: no search of the list).
    void add(Renderer& r);
    void remove(Renderer& r);
    // In the order they were enabled.
    const std::vector<Renderer*>& renderers();

    // The UI fills the draw list each rendered frame (screen quads over everything, world quads in each camera).
    // Returns the provider it replaces.
    static std::function<void(UiDrawList&)> setUiDrawListProvider(std::function<void(UiDrawList&)> provider);

private:
    void compact();
    std::vector<Renderer*> renderers_;  // null where a renderer left, until the next compact()
    bool holes_ = false;
    std::vector<Renderer*> collecting_;  // the copy a frame walks, kept between frames
    WorldMatrices worlds_;               // the renderers' world matrices during one camera's walk
    int frames_ = 0;
};

}  // namespace engine
