#pragma once
// Helpers the game tests share: tap an object by its path as a player would, read a label by path, count
// and find analytics events, draw screenshots offscreen, and compare points within a distance.
#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"

namespace engine {
class OffscreenContext;
class Texture;
}  // namespace engine

namespace engine::testing {

// Where the active object at `path` shows on screen, with the UI laid out first; none when it is missing
// or not on screen.
std::optional<Vector2> screenPointOfPath(Harness& h, std::string_view path);
// Taps the active object at `path` where it shows (steps the frames); false when there is nothing to tap.
bool tapPath(Harness& h, std::string_view path, int holdFrames = 1);
// The text of the Text component at `path` (active or not); "<none>" when there is none.
std::string textAt(Harness& h, std::string_view path);

// Recorded analytics events of a kind ("level_started", "level_finished").
int countEvents(std::string_view kind);
// Recorded "level_finished" events that were won (or lost).
int countFinished(bool won);
// The last recorded event of a kind, or none.
const AnalyticsEvent* lastEvent(std::string_view kind);

// Offscreen drawing for as long as it lives: the renderer draws into an offscreen OpenGL target.
class OffscreenDrawing {
public:
    OffscreenDrawing();
    ~OffscreenDrawing();  // the renderer is unset again
    OffscreenDrawing(const OffscreenDrawing&) = delete;
    OffscreenDrawing& operator=(const OffscreenDrawing&) = delete;
    // False (see error) where no offscreen context can be had; tests skip then.
    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    // Draws the next frame of h's scene and returns it; none when it could not be read back.
    std::shared_ptr<Texture> capture(Harness& h);

private:
    std::unique_ptr<OffscreenContext> context_;
    std::string error_;
    bool ready_ = false;
};
// Where a test writes its screenshot: $<envVar> when set, else <data dir>/<fileName>.
std::string screenshotPath(const Harness& h, const char* envVar, const char* fileName);

// A point (Vector2 or Vector3) closer than `distance` to `expected`.
MATCHER_P2(IsWithin, expected, distance,
           std::string(negation ? "is not" : "is") + " closer than " + ::testing::PrintToString(distance) + " to " +
               ::testing::PrintToString(expected)) {
    float d = glm::length(arg - expected);
    *result_listener << "at distance " << d;
    return d < distance;
}

}  // namespace engine::testing
