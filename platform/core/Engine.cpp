/*
 * Steps one scene through frames, and resets the shared clock and input when an engine is made.
 * Each step sets the Time values, begins input and systems, takes zero or more fixed steps from
 * accumulated scaled time, then runs updates, delayed calls, late updates, destroys and, when it
 * is on, drawing. Engines nest: the newest is current, and its destructor puts the previous one
 * back.
 */
#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/ProjectSettings.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"

namespace engine {

static Engine* s_current = nullptr;

void Time::setFixedDeltaTime(float dt) { s_fixedDeltaTime = dt > 0.0001f ? dt : 0.0001f; }

void Time::reset() {
    s_deltaTime = s_unscaledDeltaTime = 0;
    s_timeScale = 1;
    s_time = s_unscaledTime = s_fixedTime = 0;
    s_frameCount = 0;
    s_inFixed = false;
    s_targetFrameRate = -1;
    s_fixedDeltaTime = ProjectSettings::current().fixedDeltaTime;
}

Engine::Engine() : previous_(s_current) {
    s_current = this;
    Time::reset();
    Input::reset();
}

Engine::~Engine() {
    // Done while s_current still points here, so code run by the teardown can find this engine
    // through current().
    scene_.reset();
    if (s_current == this) s_current = previous_;
}

Engine* Engine::current() { return s_current; }

Scene& Engine::scene() {
    if (!scene_) scene_ = std::make_unique<Scene>("scene", true);
    return *scene_;
}

Scene& Engine::setScene(std::unique_ptr<Scene> scene) {
    scene_.reset();
    scene_ = std::move(scene);
    accumulator_ = 0;
    return this->scene();
}

void Engine::step(float dt) {
    Scene& s = scene();
    // The negated test also turns NaN into 0.
    if (!(dt >= 0)) dt = 0;
    Time::s_unscaledDeltaTime = dt;
    Time::s_unscaledTime += dt;
    float scaled = std::min(dt, Time::s_maximumDeltaTime) * Time::s_timeScale;
    Time::s_deltaTime = scaled;
    Time::s_time += scaled;
    s.setFrame(Time::s_frameCount + 1);

    Input::beginFrame();
    // Indexed: a UI click handler may make a new system (a level with physics), growing the list.
    for (std::size_t i = 0; i < s.systems().size(); ++i) s.systems()[i]->beginFrame();
    s.runStarts();

    float fixed = Time::s_fixedDeltaTime;
    accumulator_ += scaled;
    int steps = 0;
    const int maxSteps = std::max(1, static_cast<int>(Time::s_maximumDeltaTime / fixed + 0.5f));
    // With fixed at 0.02 and 0.05 accumulated, two steps run and 0.01 waits for the next frame;
    // 1e-7 absorbs rounding.
    while (accumulator_ + 1e-7 >= fixed && steps < maxSteps) {
        Time::s_inFixed = true;
        s.runFixedUpdate();
        for (std::size_t i = 0; i < s.systems().size(); ++i) s.systems()[i]->fixedStep(fixed);
        Time::s_inFixed = false;
        accumulator_ -= fixed;
        Time::s_fixedTime += fixed;
        ++steps;
        s.runStarts();
    }
    // At the cap the remaining backlog is dropped, so one slow frame does not burden the next
    // ones.
    if (steps == maxSteps && accumulator_ > fixed) accumulator_ = 0;
    lastFixedSteps_ = steps;

    s.runStarts();
    s.runUpdate();
    s.runDelayed();
    s.runLateUpdate();
    for (std::size_t i = 0; i < s.systems().size(); ++i) s.systems()[i]->lateFrame();
    s.runDestroys(scaled);
    if (render_)
        for (std::size_t i = 0; i < s.systems().size(); ++i) s.systems()[i]->render();
    ++Time::s_frameCount;
    if (onFrameEnd) onFrameEnd();
}

}  // namespace engine
