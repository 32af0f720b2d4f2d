/*
 * Runs an engine under test with a fixed time step, a chosen random seed and a private data
 * directory. Construction resets the global services, so one test's records do not reach the next.
 * Input methods mostly queue events, and stepping the engine lets the game react to them; tap()
 * and drag() combine both.
 */
#include "platform/testing/Harness.h"

#include <cstdlib>

#include "platform/assets/SceneLoader.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"

namespace engine::testing {

Harness::Harness(int width, int height, std::uint32_t seed) {
    Log::clear();
    Screen::setSize(width, height);
    Random::initState(seed);
    loadProjectSettings();
    // mkdtemp() replaces the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/minigames-test-XXXXXX";
    char* dir = mkdtemp(tmpl);
    dataDir_ = dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
    // Set before anything asks for the data directory, so paths derived from it land in the test's
    // own folder.
    PreferenceStore::setDataDir(dataDir_);
    PreferenceStore::open(dataDir_ / "preferences.sqlite");
    Analytics::clear();
    Analytics::setFileOutput(false);
    Haptics::clear();
    AndroidBridge::clear();
    Audio::clearRecorded();
}

Harness::~Harness() {
    // The scene goes while the store is still open; a store access during its teardown would
    // otherwise open a new one.
    engine_.setScene(nullptr);
    PreferenceStore::close();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

bool Harness::load(std::string_view scenePath) {
    loadError_.clear();
    return loadScene(engine_, scenePath, &loadError_);
}

void Harness::step(int frames) {
    for (int i = 0; i < frames; ++i) engine_.step(1.0f / 60.0f);
}

// Rounds to the nearest frame: 0.01 s is 0.6 frames and steps once, 0.005 s is 0.3 and steps none.
void Harness::stepSeconds(float seconds) { step(static_cast<int>(seconds * 60.0f + 0.5f)); }

// Tests before each step and once after the last, so a condition already true costs no frame and
// maxFrames of 0 only checks.
bool Harness::stepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        step();
    }
    return done();
}

// Only queues the event; without a following step the game does not see it.
void Harness::press(Vector2 p) {
    pointer_ = p;
    held_ = true;
    Input::push({InputEvent::Type::PointerDown, p, 0, 0, KeyCode::None, {}});
}

void Harness::moveTo(Vector2 p) {
    pointer_ = p;
    Input::push({InputEvent::Type::PointerMove, p, 0, 0, KeyCode::None, {}});
}

void Harness::release() {
    held_ = false;
    Input::push({InputEvent::Type::PointerUp, pointer_, 0, 0, KeyCode::None, {}});
}

// Press and release fall in different frames, so a tap takes holdFrames + 1 steps, at least two.
void Harness::tap(Vector2 p, int holdFrames) {
    press(p);
    step(std::max(1, holdFrames));
    release();
    step();
}

void Harness::drag(Vector2 from, Vector2 to, int frames, bool releaseAtEnd) {
    press(from);
    step();
    frames = std::max(1, frames);
    for (int i = 1; i <= frames; ++i) {
        // Moving 100 units in 4 frames visits 25, 50, 75 and 100, so the last move lands on the
        // target. The minimum of one frame avoids a division by zero.
        moveTo(from + (to - from) * (static_cast<float>(i) / frames));
        step();
    }
    // Without the release the pointer stays down, and the caller ends the gesture.
    if (releaseAtEnd) {
        release();
        step();
    }
}

void Harness::key(KeyCode k, bool down) {
    Input::push({down ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, pointer_, 0, 0, k, {}});
}

GameObject* Harness::find(std::string_view nameOrPath) { return engine_.scene().find(nameOrPath); }

std::optional<Vector2> Harness::screenPointOf(const GameObject& g) const {
    // A UI element: the centre of its rect on screen.
    if (auto* rt = g.getComponent<RectTransform>()) {
        const Camera* cam = nullptr;
        if (auto* canvas = g.getComponentInParent<Canvas>()) cam = canvas->rootCanvas()->eventCamera();
        return RectTransformUtility::screenRect(*rt, cam).center();
    }
    // A projector set by the test takes precedence over the main camera for objects outside the
    // UI.
    if (projector) return projector(g.transform().position());
    Camera* cam = Camera::main();
    if (!cam) return std::nullopt;
    Vector3 s = cam->worldToScreenPoint(g.transform().position());
    // Zero or negative depth means at or behind the camera, where a projected point is
    // meaningless. Points beyond the screen's edges are still returned.
    if (s.z <= 0) return std::nullopt;
    return Vector2(s.x, s.y);
}

}  // namespace engine::testing
