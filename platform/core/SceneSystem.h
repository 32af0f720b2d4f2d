#pragma once
// A per-scene service the frame drives (physics world, UI event system, renderer...).
namespace engine {

class Scene;

class SceneSystem {
public:
    explicit SceneSystem(Scene& scene) : scene_(scene) {}
    virtual ~SceneSystem() = default;
    Scene& scene() const { return scene_; }

    // After input is sampled (UI pointer events).
    virtual void beginFrame() {}
    // Once per fixed step, after every component's fixedUpdate (physics step and contact events).
    virtual void fixedStep(float /*dt*/) {}
    // After lateUpdate, before deferred destroys.
    virtual void lateFrame() {}
    // After deferred destroys, when the frame is drawn.
    virtual void render() {}

private:
    Scene& scene_;
};

}  // namespace engine
