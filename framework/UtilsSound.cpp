/*
 * Checks the stored sound and vibration settings, and turns vibration types 0, 1 and 2 into light,
 * medium and heavy impacts.
 */
#include "framework/UtilsSound.h"

#include "framework/GlobalData.h"
#include "platform/services/Analytics.h"

using namespace engine;

namespace {
// Only the value 1 means off.
bool soundOff() { return GlobalData::intByKey("play_sound", 0) == 1; }
}  // namespace

void UtilsSound::playAudio(const std::string& path, bool loop, float volumn, Component* behaviour, float delay) {
    if (soundOff()) return;
}

void UtilsSound::playAudioInPosition(const std::string& name, const Vector3& position) {
    if (soundOff()) return;
}

void UtilsSound::vibrate(int type) {
    // Any nonzero value turns vibration off; other types do nothing.
    if (GlobalData::intByKey("phone_vibrate", 0) != 0) return;
    switch (type) {
        case 0: Haptics::impact(Haptics::Impact::Light); break;
        case 1: Haptics::impact(Haptics::Impact::Medium); break;
        case 2: Haptics::impact(Haptics::Impact::Heavy); break;
        default: break;
    }
}
