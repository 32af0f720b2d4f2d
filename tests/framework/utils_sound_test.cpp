/*
 * Tests sound and vibration through recorded output instead of real playback. The fixture loads a
 * scene whose Canvas carries the AudioSource used when no other is involved, then clears the
 * record so that only the test's own sounds are counted. One-shots are mixed over that source,
 * while a loop takes over its clip. The switches live in GlobalData, and the tests fix when they
 * are read and which values mean off.
 */
#include <gtest/gtest.h>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

const char* kClick = "tests/framework_click";
const char* kMusic = "tests/framework_music";

// Sets the delayed sounds' owner.
class Owner : public Behaviour {};

class UtilsSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion here skips the test body, so the tests can use the source without
        // checking it for null.
        ASSERT_TRUE(h.load("tests/framework_sound")) << h.loadError();
        h.step();
        source = h.component<AudioSource>("Canvas");
        ASSERT_NE(source, nullptr);
        // Drops whatever the scene itself played while loading and during the first frame.
        Audio::clearRecorded();
    }
    int played(const std::string& clip) {
        int n = 0;
        // The comparison yields 0 or 1, so the sum counts the plays of this clip, one-shot or not.
        for (auto& r : Audio::recorded()) n += r.clip == clip;
        return n;
    }
    engine::testing::Harness h;
    AudioSource* source = nullptr;
};

}  // namespace

TEST_F(UtilsSoundTest, OneShotsPlayOnTopAndLoopsReplaceTheLoop) {
    // A one-shot carries its own volume in the record; for a loop the volume is set on the source,
    // as checked further down.
    Utils::playAudio(kClick, false, 0.5f);
    ASSERT_EQ(Audio::recorded().size(), 1u);
    EXPECT_TRUE(Audio::recorded()[0].oneShot);
    EXPECT_FLOAT_EQ(Audio::recorded()[0].volume, 0.5f);

    Utils::playAudio(kMusic, true, 0.8f);
    EXPECT_TRUE(source->loop);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip->path(), kMusic);
    EXPECT_FLOAT_EQ(source->volume, 0.8f);
    Utils::playAudio(kClick, true);
    EXPECT_EQ(source->clip->path(), kClick) << "a new loop replaces the one before";
}

TEST_F(UtilsSoundTest, AOneShotDoesNotStopTheLoopingClip) {
    Utils::playAudio(kMusic, true);
    Utils::playAudio(kClick);
    EXPECT_TRUE(source->loop);
    h.step(90);  // past the end of the music's first cycle
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->clip->path(), kMusic);
}

TEST_F(UtilsSoundTest, SilentWhenTheSoundIsOff) {
    Utils::playAudio(kMusic, true);
    GlobalData::setInt("play_sound", 1);
    // The music was started before the switch was turned off, so its entry must go before the
    // record is expected to stay empty.
    Audio::clearRecorded();
    Utils::playAudio(kClick);
    Utils::playAudio(kClick, true);
    Utils::playAudio(kClick, false, 1, h.component<AudioSource>("Canvas"), 0.1f);
    Utils::playAudioInPosition(kClick, {1, 2, 3});
    // Half a second covers the 0.1 s delay, so a delayed sound that had slipped past the switch
    // would show up by now.
    h.step(30);
    EXPECT_TRUE(Audio::recorded().empty());
    // With sound off, the positioned variant does not even create its temporary object.
    EXPECT_EQ(h.find("audio_obj"), nullptr);
    EXPECT_EQ(source->clip->path(), kMusic) << "switching off does not stop a running loop";
    EXPECT_TRUE(source->isPlaying());

    GlobalData::setInt("play_sound", 2);
    Utils::playAudio(kClick);
    EXPECT_EQ(played(kClick), 1) << "only 1 means off";
}

TEST_F(UtilsSoundTest, MissingClipsAndAMissingCanvasAreSilent) {
    Utils::playAudio("tests/no_such_clip");
    EXPECT_TRUE(Audio::recorded().empty());
    // The default source goes away with the Canvas, leaving playAudio nothing to play through.
    destroyImmediate(h.find("Canvas"));
    Utils::playAudio(kClick);
    EXPECT_TRUE(Audio::recorded().empty());
}

TEST_F(UtilsSoundTest, DelayedSoundPlaysAfterItsDelayEvenIfSwitchedOffMeanwhile) {
    auto* owner = h.find("player")->addComponent<Owner>();
    Utils::playAudio(kClick, false, 1, owner, 0.2f);
    // 6 frames are 0.1 s, half the delay; the 10 that follow bring the total to about 0.27 s.
    h.step(6);
    EXPECT_EQ(played(kClick), 0);
    // The switch is read when the sound is requested, not when it is due, so a sound already
    // waiting still plays.
    GlobalData::setInt("play_sound", 1);
    h.step(10);
    EXPECT_EQ(played(kClick), 1);

    // Sound must be on again for the second request, or the count would stay at 1 whatever
    // happened to the owner.
    GlobalData::setInt("play_sound", 0);
    Utils::playAudio(kClick, false, 1, owner, 0.2f);
    destroyImmediate(&owner->gameObject());
    h.step(20);
    EXPECT_EQ(played(kClick), 1) << "dropped with its owner";
}

TEST_F(UtilsSoundTest, PositionedSoundLivesTenSeconds) {
    Utils::playAudioInPosition(kClick, {1, 2, 3});
    GameObject* g = h.find("audio_obj");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->transform().position(), Vector3(1, 2, 3));
    EXPECT_EQ(played(kClick), 1);
    // The two steps bracket the ten second lifetime: the object is still there at 9.5 s and gone
    // at 10.5 s.
    h.stepSeconds(9.5f);
    EXPECT_NE(h.find("audio_obj"), nullptr);
    h.stepSeconds(1);
    EXPECT_EQ(h.find("audio_obj"), nullptr);
}

TEST_F(UtilsSoundTest, VibrationFollowsTheSwitchAndTheType) {
    using Impact = Haptics::Impact;
    // Types 0, 1 and 2 map to light, medium and heavy; 3 and -1 are ignored, so five calls leave
    // three entries.
    for (int t : {0, 1, 2, 3, -1}) Utils::vibrate(t);
    EXPECT_EQ(Haptics::played(), (std::vector<Impact>{Impact::Light, Impact::Medium, Impact::Heavy}));
    // Unlike play_sound, where 2 still plays, each of these nonzero values turns vibration off.
    for (int off : {1, 2, -1}) {
        Haptics::clear();
        GlobalData::setInt("phone_vibrate", off);
        Utils::vibrate();
        Utils::vibrate(2);
        EXPECT_TRUE(Haptics::played().empty()) << "phone_vibrate " << off;
    }
}
