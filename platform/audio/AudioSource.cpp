/*
 * Drives one main voice and a list of one-shots through Audio. Each voice remembers the parameters
 * last sent, and update and the pause calls use sync to forward only what changed. Nothing reports
 * back from the backend, so update keeps its own clock per voice and decides from the clip length
 * when a voice is over. Disabling the source stops everything.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

namespace {
float clampPitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.0f, 3.0f) : 1.0f; }
float clampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
}  // namespace

VoiceParams AudioSource::params(const Voice& v, bool isLoop) const {
    VoiceParams p;
    // The scale may exceed 1, but the product is clamped again: volume 0.5 with scale 3 gives 1. A
    // negative or non-finite scale gives silence.
    p.volume = clampVolume(clampVolume(volume) * (std::isfinite(v.scale) ? std::max(v.scale, 0.0f) : 0.0f));
    p.pitch = clampPitch(pitch);
    p.loop = isLoop;
    p.muted = mute;
    p.paused = paused_;
    return p;
}

// Warns once per enable, since onEnable clears the flag; repeated play calls on a disabled source
// do not flood the log.
bool AudioSource::canPlay() {
    if (isActiveAndEnabled()) return true;
    if (!warnedInactive_) Log::warning("AudioSource on \"" + name() + "\" is disabled or inactive and cannot play");
    warnedInactive_ = true;
    return false;
}

// Leaves paused_ alone because one-shots share it. Resetting main_ also sets time() back to 0.
void AudioSource::stopMain() {
    if (main_.id) Audio::stopVoice(main_.id);
    main_ = Voice{};
    playing_ = false;
}

void AudioSource::play() {
    if (!clip || !canPlay()) return;
    stopMain();
    paused_ = false;
    // Clearing the pause affects one-shots too, so they are told to resume here. The main voice is
    // skipped, as stopMain has just cleared playing_.
    sync();
    main_.clip = clip;
    main_.sent = params(main_, loop);
    main_.id = Audio::startVoice(clip, main_.sent, false, 1);
    playing_ = true;
}

void AudioSource::stop() {
    stopMain();
    for (auto& s : shots_) Audio::stopVoice(s.id);
    shots_.clear();
    // Without this, a one-shot played after stop would start paused.
    paused_ = false;
}

void AudioSource::pause() {
    if (paused_) return;
    paused_ = true;
    sync();
}

void AudioSource::unPause() {
    if (!paused_) return;
    paused_ = false;
    sync();
}

bool AudioSource::isPlaying() const { return playing_ && !paused_; }

void AudioSource::playOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot || !canPlay()) return;
    Voice v;
    v.clip = oneShot;
    v.scale = volumeScale;
    // The pause state is included, so a one-shot started on a paused source waits silently until
    // unPause.
    v.sent = params(v, false);
    v.id = Audio::startVoice(oneShot, v.sent, true, volumeScale);
    shots_.push_back(std::move(v));
}

void AudioSource::sync() {
    if (playing_) {
        VoiceParams p = params(main_, loop);
        // The new values are stored in sent as they are passed on, so a frame with no change makes
        // no backend call.
        if (!(p == main_.sent)) Audio::setVoice(main_.id, main_.sent = p);
    }
    for (auto& s : shots_) {
        VoiceParams p = params(s, false);
        if (!(p == s.sent)) Audio::setVoice(s.id, s.sent = p);
    }
}

void AudioSource::onEnable() {
    warnedInactive_ = false;
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::update() {
    // A new clip assigned while playing ends the old one.
    if (playing_ && main_.clip != clip) stopMain();
    // Uses the same pitch clamp as params, so this clock runs at the rate asked of the backend:
    // 0.02 s at pitch 2 counts as 0.04 s of clip.
    float dt = paused_ ? 0.0f : Time::unscaledDeltaTime() * clampPitch(pitch);
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    if (playing_) {
        float len = main_.clip->length();
        main_.time += dt;
        if (main_.time >= len) {
            // Keeps the overshoot when looping: 2.1 s into a 2 s clip becomes 0.1 s. An empty clip
            // stops even with loop set, as fmod by 0 would give NaN.
            if (loop && len > 0) main_.time = std::fmod(main_.time, len);
            else stopMain();
        }
    }
    for (auto& s : shots_) s.time += dt;
    sync();
    shots_.erase(std::remove_if(shots_.begin(), shots_.end(),
                                [](const Voice& s) {
                                    if (s.time < s.clip->length()) return false;
                                    // The backend may have ended this voice already, which is
                                    // harmless because stopping an ended id does nothing.
                                    Audio::stopVoice(s.id);
                                    return true;
                                }),
                 shots_.end());
}

void registerAudioSourceTypes() {
    registerType<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("mute", &AudioSource::mute)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop)
        .method("pause", &AudioSource::pause)
        .method("unPause", &AudioSource::unPause);
}

}  // namespace engine
