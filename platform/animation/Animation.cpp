/*
 * Plays a single clip by keeping a clock in seconds and sampling the clip at that time. play()
 * rewinds and poses at once; update() then adds the frame time, wraps or ends the clock, and poses
 * again. The clock and the playing flag are separate, so setTime() can pose a stopped object.
 */
#include "platform/animation/Animation.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

bool Animation::play() {
    if (!clip) return false;
    playing_ = true;
    time_ = 0;
    apply();
    return true;
}

bool Animation::play(std::string_view clipName) {
    if (!clip || clip->name != clipName) {
        Log::warning("Animation on \"" + name() + "\": no clip named \"" + std::string(clipName) + "\"");
        return false;
    }
    return play();
}

void Animation::stop() {
    playing_ = false;
    time_ = 0;
}

// Negative and non-finite times become 0. In a looping clip of length 2, a time of 5 becomes 1.
void Animation::setTime(float seconds) {
    time_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
    if (clip && clip->loop) time_ = std::fmod(time_, clip->length);
    if (clip) apply();
}

// Needs a non-null clip; callers check first.
void Animation::apply() {
    if (clip->hasCurves()) clip->sample(transform(), time_);
}

void Animation::start() {
    if (playAutomatically && clip) play();
}

void Animation::update() {
    if (!playing_) return;
    if (!clip) {
        playing_ = false;
        return;
    }
    float dt = Time::deltaTime();
    if (std::isfinite(dt) && dt > 0) time_ += dt;
    if (clip->loop) {
        time_ = std::fmod(time_, clip->length);
    } else if (time_ >= clip->length) {
        // Pinning the clock to the end makes the last apply() show the final pose.
        time_ = clip->length;
        playing_ = false;
    }
    apply();
}

void registerAnimationTypes() {
    registerType<Animation>("Animation")
        .field("clip", &Animation::clip)
        .field("playAutomatically", &Animation::playAutomatically)
        .method("play", static_cast<bool (Animation::*)()>(&Animation::play))
        .method("stop", &Animation::stop);
}

}  // namespace engine
