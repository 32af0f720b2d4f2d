#pragma once
// Dance to the beat: a dancer performs seven moves in turn to looping music; for each move a frozen
// see-through copy of the dancer, the ghost, shows one pose of it, and a tap within 0.1 s of the moment
// the dancer passes through that pose is a hit. A hit leaves a short glowing copy of the pose and the
// dancer goes on to the next move when the current one ends; after the seventh the dancer strikes a
// final pose and the level is won. Misses cost nothing: there is no way to lose. Each level is a song
// whose music sets the tempo, with its own pose times and turns.
#include <string>
#include <vector>

#include "framework/loop/LevelLoop.h"
#include "framework/motion/AnimatorUpdate.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace jivorin {

class DanceSong;

// A tap `now` seconds into the move is a hit on the pose at `target` (-1 while none is set).
bool isHit(float target, float now);
// The dancer's play rate for music whose loop lasts `loopSeconds` (one move per loop); 1 for no usable length.
float danceSpeed(float loopSeconds);

class JivorinMain : public LevelLoop<JivorinMain> {
public:
    enum State : int { ShowPose = 21, WaitTap = 22 };
    static constexpr int kMoves = 7;
    static constexpr int kFinalPose = 1000;
    static constexpr float kMoveLength = 2;   // seconds of every move's clip
    static constexpr float kHitWindow = 0.1f;
    static constexpr float kEffectTime = 0.5f;
    static constexpr float kEffectScale = 1.5f;
    static constexpr LoopOptions kLoop{.cacheCameraTarget = false, .settings = SettingsHook::ActiveChildren};

    engine::Ref<engine::Transform> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    int levelCount = 1;
    std::vector<engine::Ref<AnimatorUpdate>> animatorUpdates;  // [0] the dancer, [1] the ghost
    float _randomTimePoint = -1;
    int _currState = 1;
    std::vector<float> _timePoins{1.5f, 1.07f, 1.5f, 1.5f, 1.5f, 1.0f, 1.83f};
    std::vector<float> _rotation{0, 0, 0, 90, 0, 90, 90};
    // The dancer's play rate: a move lasts as long as one loop of the song's music.
    float _speed = 1;

    void initLevel();
    // Freezes the ghost at the current move's pose and turns both figures; returns the pose time, or -1
    // when there is no current move.
    float setRandomPose();
    // The glowing copy of the ghost's pose, which grows and is gone after half a second.
    void createMeshEffect();
    void setCameraState(int) {}
    void updateUI() { templateUpdateUI(); }

    AnimatorUpdate* dancer() const;
    AnimatorUpdate* ghost() const;
    // The dancer's seconds into its current move.
    float dancerTime() const;
    // The song of the level built by the last set-up, or none.
    DanceSong* song() const;
    const std::string& music() const { return _music; }

private:
    bool onState(int mode);
    bool onButton(const std::string& name, engine::GameObject& button);
    void showPose();
    void tap();
    void loadSong();
    engine::Animator* dancerAnimator() const;

    engine::Ref<DanceSong> _song;
    std::string _music = "audio/dance_music";

public:
    static constexpr LoopHooks<JivorinMain> kHooks{.initLevel = &JivorinMain::initLevel,
                                                   .updateUI = &JivorinMain::updateUI,
                                                   .onState = &JivorinMain::onState,
                                                   .onButton = &JivorinMain::onButton,
                                                   .levelLabel = &JivorinMain::levelLabel,
                                                   .followCamera = &JivorinMain::followCamera,
                                                   .levelCount = &JivorinMain::levelCount};
};

void registerJivorinMainTypes();

}  // namespace jivorin
