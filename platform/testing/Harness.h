#pragma once
// Headless test harness: a fresh engine, a temporary data directory and store, recorded analytics,
// log, audio and haptics; load a scene, step frames at 1/60 s, and drive the pointer like a player.
// The test program's main registers the component types once.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/input/Input.h"

namespace engine::testing {

class Harness {
public:
    explicit Harness(int width = 540, int height = 960, std::uint32_t seed = 1);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    Engine& engine() { return engine_; }
    Scene& scene() { return engine_.scene(); }
    // Loads a scene by resource path; false (see loadError) when it cannot.
    bool load(std::string_view scenePath);
    const std::string& loadError() const { return loadError_; }

    void step(int frames = 1);
    void stepSeconds(float seconds);
    // Steps until `done` holds or `maxFrames` pass; true when it held.
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600);

    // Pointer at screen pixels (origin bottom-left). Each call queues input for the next frame.
    void press(Vector2 p);
    void moveTo(Vector2 p);
    void release();
    // Press, hold `holdFrames` frames, release (steps the frames).
    void tap(Vector2 p, int holdFrames = 1);
    // Press at `from`, move to `to` over `frames` frames, release (steps the frames).
    void drag(Vector2 from, Vector2 to, int frames = 10, bool releaseAtEnd = true);
    void key(KeyCode k, bool down);
    Vector2 pointer() const { return pointer_; }

    // Active object by name or path.
    GameObject* find(std::string_view nameOrPath);
    template <class T>
    T* component(std::string_view nameOrPath) {
        GameObject* g = find(nameOrPath);
        return g ? g->getComponent<T>() : nullptr;
    }

    // Where the object appears on screen: a UI element's rect centre, else its position by the main camera.
    static inline std::function<std::optional<Vector2>(const Vector3&)> projector;
    std::optional<Vector2> screenPointOf(const GameObject& g) const;

    const std::filesystem::path& dataDir() const { return dataDir_; }

private:
    Engine engine_;
    std::filesystem::path dataDir_;
    std::string loadError_;
    Vector2 pointer_{0};
    bool held_ = false;
};

}  // namespace engine::testing
