#pragma once
// Sounds through the UI root's audio source and short haptic pulses, both obeying the player's switches
// ("play_sound" 1 means sound off; "phone_vibrate" other than 0 means vibration off).
#include <string>

#include "platform/core/Math.h"

namespace engine {
class Component;
}

struct UtilsSound {
    // Plays the clip at `path` on the "Canvas" audio source: once on top of whatever plays, or, when
    // `loop`, as the source's looping clip (replacing the one before). With `behaviour`, plays it once
    // after `delay` seconds of scaled time owned by that behaviour. Silent when the sound is off, the
    // clip is missing or there is no "Canvas" source.
    static void playAudio(const std::string& path, bool loop = false, float volumn = 1,
                          engine::Component* behaviour = nullptr, float delay = 0);
    // Plays the clip once from a new object "audio_obj" at `position`, removed 10 seconds later.
    static void playAudioInPosition(const std::string& name, const engine::Vector3& position);
    // Haptic pulse: 0 light, 1 medium, 2 heavy; any other type does nothing.
    static void vibrate(int type = 0);
};
