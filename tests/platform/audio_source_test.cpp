/*
 * Follows AudioSource from play() to what reaches the audio layer. With no backend set, Audio
 * records each start, and tests read clip, volume, loop and frame from that list; with a
 * MixerBackend installed, the same calls feed a real mixer whose voices and peak level can be
 * checked. The source keeps its own clock, advanced by harness steps, while the mixer moves only
 * when peak() mixes. The last tests load sources from scene text and open a device on SDL's file
 * driver.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/assets/SceneLoader.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

// A backend that mixes into memory, so a test can hear what the sources send.
class MixerBackend : public AudioBackend {
public:
    // Has the rate of the game clips, 11025 Hz, so they mix without resampling at pitch 1.
    AudioMixer mixer{11025};
    int started = 0;
    // The two unnamed arguments are ignored: the mixer takes loop, volume and mute from p.
    void start(int voice, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& p, bool, float) override {
        ++started;
        mixer.add(voice, clip, p);
    }
    void set(int voice, const VoiceParams& p) override { mixer.set(voice, p); }
    void stop(int voice) override { mixer.stop(voice); }
    void setMasterVolume(float v) override { mixer.setMasterVolume(v); }
    // Peak level of the next `frames` frames.
    float peak(int frames = 64) {
        // Mixing consumes audio: each call moves the voices on by frames, and two calls hear
        // different parts of a clip.
        std::vector<float> out(2 * static_cast<std::size_t>(frames));
        mixer.mix(out.data(), frames);
        float p = 0;
        for (float s : out) p = std::max(p, std::abs(s));
        return p;
    }
};

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = h.scene().createObject("Canvas");
        source = canvas->addComponent<AudioSource>();
        bgm = AudioClip::load("audio/bgm");
        click = AudioClip::load("audio/click");
        ASSERT_NE(bgm, nullptr);
        ASSERT_NE(click, nullptr);
    }
    // A test's MixerBackend is a local and is gone by now, but the harness still lives. Dropping
    // the pointer here keeps the sources, destroyed later with the harness, from calling into it.
    void TearDown() override { Audio::setBackend(nullptr); }
    // The framework's way of starting a loop: clip, loop flag, volume, play.
    void playLoop(float volume = 1) {
        // The fields are set before play() because the start it sends carries their values.
        source->loop = true;
        source->volume = volume;
        source->clip = bgm;
        source->play();
    }

    engine::testing::Harness h;
    GameObject* canvas = nullptr;
    AudioSource* source = nullptr;
    std::shared_ptr<AudioClip> bgm, click;
};

}  // namespace

TEST_F(AudioSourceTest, OneShotWhileLoopingKeepsTheLoop) {
    playLoop(0.8f);
    h.step(3);
    source->playOneShot(click, 0.5f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->loop);
    EXPECT_EQ(source->clip, bgm);
    EXPECT_EQ(source->oneShotCount(), 1);
    h.stepSeconds(2);  // several loops of bgm, the click long over
    EXPECT_TRUE(source->isPlaying());
    // The clip is far shorter than the 2 s that passed, so a time below its length shows that the
    // clock wraps.
    EXPECT_LT(source->time(), bgm->length());
    EXPECT_EQ(source->oneShotCount(), 0);

    const auto& rec = Audio::recorded();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].clip, "audio/bgm");
    EXPECT_TRUE(rec[0].loop);
    EXPECT_FALSE(rec[0].oneShot);
    EXPECT_FLOAT_EQ(rec[0].volume, 0.8f);
    EXPECT_EQ(rec[1].clip, "audio/click");
    EXPECT_TRUE(rec[1].oneShot);
    EXPECT_FALSE(rec[1].loop);
    EXPECT_FLOAT_EQ(rec[1].volume, 0.4f);  // source volume x scale
    EXPECT_FLOAT_EQ(rec[1].volumeScale, 0.5f);
    EXPECT_EQ(rec[1].frame - rec[0].frame, 3);
}

TEST_F(AudioSourceTest, OneShotWhileLoopingKeepsTheLoopInTheMix) {
    MixerBackend mix;
    Audio::setBackend(&mix);
    playLoop();
    source->playOneShot(click);
    EXPECT_EQ(mix.mixer.voiceCount(), 2);
    h.stepSeconds(0.2f);  // the click's 0.05 s are over
    // No mix has run yet, so the voice did not end by itself in the mixer: the source's own clock
    // found the click over and stopped it.
    EXPECT_EQ(mix.mixer.voiceCount(), 1);
    EXPECT_GT(mix.peak(2000), 0.01f);  // the loop still sounds
}

TEST_F(AudioSourceTest, AClipThatDoesNotLoopEnds) {
    source->clip = click;
    source->play();
    EXPECT_TRUE(source->isPlaying());
    h.stepSeconds(0.1f);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayReplacesTheLoopAndANewClipEndsTheOldOne) {
    MixerBackend mix;
    Audio::setBackend(&mix);
    playLoop();
    source->clip = AudioClip::load("audio/dance_music");
    source->play();
    EXPECT_EQ(mix.mixer.voiceCount(), 1);
    source->clip = click;  // assigned, not played
    // Assigning the field alone tells the source nothing; the change is noticed in its update on
    // the next step, which ends the old voice.
    h.step();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(mix.mixer.voiceCount(), 0);
}

TEST_F(AudioSourceTest, MuteSilencesWithoutStopping) {
    MixerBackend mix;
    Audio::setBackend(&mix);
    source->mute = true;
    playLoop();
    EXPECT_TRUE(Audio::recorded().empty());  // a custom backend got it instead
    EXPECT_EQ(mix.peak(), 0.0f);
    h.step(30);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(source->time(), 0.0f);
    source->playOneShot(click);
    EXPECT_EQ(mix.peak(), 0.0f);  // one-shots follow the source's mute
    source->mute = false;
    // The voices took on the mute when they started; a step is needed for the source to send them
    // the new setting.
    h.step();
    EXPECT_GT(mix.peak(), 0.01f);
}

TEST_F(AudioSourceTest, MutedPlaysAreRecordedAsMuted) {
    source->mute = true;
    source->clip = click;
    source->play();
    ASSERT_EQ(Audio::recorded().size(), 1u);
    EXPECT_TRUE(Audio::recorded()[0].muted);
}

TEST_F(AudioSourceTest, StopPauseAndUnpause) {
    MixerBackend mix;
    Audio::setBackend(&mix);
    playLoop();
    source->playOneShot(click);
    h.step(3);
    source->pause();
    EXPECT_FALSE(source->isPlaying());
    float t = source->time();
    h.step(10);
    EXPECT_EQ(source->time(), t);
    EXPECT_EQ(mix.peak(), 0.0f);
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
    h.step();
    EXPECT_GT(source->time(), t);
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->oneShotCount(), 0);
    EXPECT_EQ(mix.mixer.voiceCount(), 0);
}

TEST_F(AudioSourceTest, PlaybackRunsInRealTime) {
    source->clip = click;
    source->play();
    // Scaled time now stands still, yet the 0.05 s click must be over after 0.1 s, so the source
    // counts unscaled time. The scale is global and is put back before the check.
    Time::setTimeScale(0);
    h.stepSeconds(0.1f);
    Time::setTimeScale(1);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, NothingPlaysWithoutAClipOrOnAnInactiveSource) {
    source->play();
    source->playOneShot(nullptr);
    EXPECT_FALSE(source->isPlaying());
    Log::clear();
    canvas->setActive(false);
    source->clip = click;
    source->play();
    source->playOneShot(click);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(Audio::recorded().empty());
    // play() and playOneShot() are both refused, but the warning appears only once.
    EXPECT_EQ(Log::lines().size(), 1u);
    EXPECT_TRUE(Log::contains("AudioSource on \"Canvas\" is disabled or inactive"));
}

TEST_F(AudioSourceTest, DisablingStopsWhatItPlayed) {
    playLoop();
    source->playOneShot(click);
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->oneShotCount(), 0);
}

TEST_F(AudioSourceTest, OutOfRangeVolumesAreClamped) {
    source->volume = 3;
    source->playOneShot(click, 2);
    source->volume = std::numeric_limits<float>::quiet_NaN();
    source->playOneShot(click, 1);
    source->volume = 0.5f;
    source->playOneShot(click, -1);
    // The recorded volume ends up within 0 to 1: 3 with scale 2 records 1, a NaN volume records 0,
    // and 0.5 with scale -1 records 0.
    ASSERT_EQ(Audio::recorded().size(), 3u);
    EXPECT_EQ(Audio::recorded()[0].volume, 1.0f);
    EXPECT_EQ(Audio::recorded()[1].volume, 0.0f);
    EXPECT_EQ(Audio::recorded()[2].volume, 0.0f);
}

TEST(AudioScene, SourcesLoadFromSceneFilesAndPlayOnAwake) {
    engine::testing::Harness h;
    loadSceneText(h.scene(), R"({"objects": [
      {"name": "Main Camera", "components": [{"type": "AudioListener"}]},
      {"name": "music", "components": [{"type": "AudioSource", "clip": "audio/bgm", "loop": true, "volume": 0.3,
                                        "pitch": 1.5}]},
      {"name": "Canvas", "components": [{"type": "AudioSource", "playOnAwake": false, "clip": "audio/click"}]},
      {"name": "quiet", "active": false, "components": [{"type": "AudioSource", "clip": "audio/click", "mute": true}]}
    ]})",
                  "audio_scene.json");
    auto* music = h.component<AudioSource>("music");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->pitch, 1.5f);
    EXPECT_FALSE(h.component<AudioSource>("Canvas")->isPlaying());
    // Only music started: Canvas has playOnAwake off and quiet is inactive, so its start is put
    // off until it is activated below.
    ASSERT_EQ(Audio::recorded().size(), 1u);
    EXPECT_EQ(Audio::recorded()[0].clip, "audio/bgm");
    EXPECT_TRUE(Audio::recorded()[0].loop);
    EXPECT_FLOAT_EQ(Audio::recorded()[0].volume, 0.3f);
    GameObject* quiet = h.scene().findPath("quiet");
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(quiet->getComponent<AudioSource>()->mute);
    quiet->setActive(true);  // play on awake when it becomes active
    ASSERT_EQ(Audio::recorded().size(), 2u);
    EXPECT_TRUE(Audio::recorded()[1].muted);
    EXPECT_NE(h.component<AudioListener>("Main Camera"), nullptr);
    EXPECT_FALSE(Audio::deviceOpen());  // nothing in tests opens the sound card
}

TEST(AudioDevice, OpensAndClosesOnSdlsFileOutput) {
    // SDL's "disk" driver writes the mix to a file: the device path runs with no sound card.
    engine::testing::Harness h;
    std::filesystem::path out = h.dataDir() / "mix.raw";
    // SDL reads these variables when audio is initialised, so they must be set before
    // openDevice(). The delay of 0 keeps the file driver from sleeping between buffers.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    bool open = Audio::openDevice();
    // Cleared before the possible skip, which returns from the test, so no later open is sent to
    // the file driver.
    unsetenv("SDL_AUDIODRIVER");
    if (!open) GTEST_SKIP() << "SDL has no disk audio driver here";
    EXPECT_TRUE(Audio::deviceOpen());
    EXPECT_TRUE(Audio::openDevice());  // a second call keeps the open device
    AudioSource* s = h.scene().createObject("speaker")->addComponent<AudioSource>();
    s->clip = AudioClip::load("audio/click");
    s->play();
    s->playOneShot(AudioClip::load("audio/beng_0"));
    h.step(5);
    s->stop();
    EXPECT_TRUE(Audio::recorded().empty());  // the device played it, not the recorder
    Audio::closeDevice();
    EXPECT_FALSE(Audio::deviceOpen());
    EXPECT_TRUE(std::filesystem::exists(out));
}
