#pragma once
// Owns the running scene and steps frames in the order written in FrameOrder.h.
#include <functional>
#include <memory>

#include "platform/core/Scene.h"

namespace engine {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that owns the running scene (the most recently created one still alive).
    static Engine* current();

    Scene& scene();
    // Replaces the running scene; the old one is destroyed with its objects.
    Scene& setScene(std::unique_ptr<Scene> scene);

    // Runs one frame of `dt` seconds of real time.
    void step(float dt = 1.0f / 60.0f);
    // Drawing phase on or off (off in plain headless runs).
    void setRenderEnabled(bool on) { render_ = on; }
    bool renderEnabled() const { return render_; }
    // Fixed steps taken in the last frame.
    int lastFixedSteps() const { return lastFixedSteps_; }
    // Called at the end of each frame (harness hooks, recorders).
    std::function<void()> onFrameEnd;

private:
    std::unique_ptr<Scene> scene_;
    Engine* previous_ = nullptr;
    double accumulator_ = 0;
    bool render_ = false;
    int lastFixedSteps_ = 0;
};

}  // namespace engine
