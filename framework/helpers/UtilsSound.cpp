/*
 * Plays clips on the canvas's audio source or on a temporary object placed in the world, and turns
 * a number into a haptic pulse. Each public method first reads its switch from GlobalData and
 * returns when it is off. Immediate and delayed canvas sounds both end in playOnCanvas; the
 * delayed ones get there through UtilsScene::runDelay.
 */
#include "framework/helpers/UtilsSound.h"

#include "framework/helpers/UtilsScene.h"
#include "framework/loop/GlobalData.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/services/Analytics.h"

using namespace engine;

namespace {

// An absent key reads as 0, so sound is on until a 1 is stored; other values leave it on.
bool soundOff() { return GlobalData::intByKey("play_sound", 0) == 1; }

// One-shots leave the source's loop flag and looping clip alone, so a click never ends the music.
void playOnCanvas(const std::string& path, bool loop, float volumn) {
    GameObject* canvas = UtilsScene::getCanvasObject();
    AudioSource* source = canvas ? canvas->getComponent<AudioSource>() : nullptr;
    if (!source) return;
    std::shared_ptr<AudioClip> clip = AudioClip::load(path);
    if (!clip) return;
    if (loop) {
        // The loop flag, volume and clip are set before play() so that playback starts with all of
        // them.
        source->loop = true;
        source->volume = volumn;
        source->clip = std::move(clip);
        source->play();
    } else {
        source->playOneShot(clip, volumn);
    }
}

}  // namespace

void UtilsSound::playAudio(const std::string& path, bool loop, float volumn, Component* behaviour, float delay) {
    if (soundOff()) return;
    // With no behaviour there is no owner for a wait, so `delay` is ignored and the sound starts
    // now.
    if (!behaviour) {
        playOnCanvas(path, loop, volumn);
        return;
    }
    // The path is captured by value because the call outlives this method. The canvas and the clip
    // are looked up when the delay ends, not now.
    UtilsScene::runDelay(behaviour, [path, loop, volumn] { playOnCanvas(path, loop, volumn); }, delay);
}

void UtilsSound::playAudioInPosition(const std::string& name, const Vector3& position) {
    if (soundOff()) return;
    std::shared_ptr<AudioClip> clip = AudioClip::load(name);
    if (!clip) return;
    GameObject* g = GameObject::create("audio_obj");
    if (!g) return;
    g->transform().setPosition(position);
    auto* source = g->addComponent<AudioSource>();
    source->clip = clip;
    source->playOnAwake = true;
    source->playOneShot(clip);
    destroy(g, 10);
}

void UtilsSound::vibrate(int type) {
    if (GlobalData::intByKey("phone_vibrate", 0) != 0) return;
    switch (type) {
        case 0: Haptics::impact(Haptics::Impact::Light); break;
        case 1: Haptics::impact(Haptics::Impact::Medium); break;
        case 2: Haptics::impact(Haptics::Impact::Heavy); break;
        default: break;
    }
}
