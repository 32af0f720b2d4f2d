#pragma once
// The influencer runner's controller on "Canvas": builds a level with its runner, waits for a press,
// runs the path while the gates change the follower count, carries the runner to the finishing
// platform of its rank, streams live for five seconds (a chat line and a dollar each 50 / followers
// seconds) and pays the dollars as coins. Fewer than 0 followers on the way lose the level.
#include <array>
#include <string>

#include "framework/loop/LevelLoop.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
class Transform;
}  // namespace engine

namespace pondrel {

class Streamer;

class Pondrel : public LevelLoop<Pondrel> {
public:
    // The loop's states, and the run's own: the path, the move to the platform, the arrival, the stream
    // and its end.
    enum State : int { Running = 21, ToPlatform = -21, Arrived = 22, Streaming = 23, StreamOver = 24 };
    static constexpr LoopOptions kLoop{.cacheCameraTarget = false};
    static constexpr float kPathEnd = 0.9f;
    static constexpr float kPlatformMove = 1.5f;
    static constexpr int kStreamSeconds = 5;
    static constexpr int kDanceState = 34;
    static constexpr float kRootMotionDelay = 1;
    static constexpr float kFailedPanelDelay = 2;
    static constexpr float kCommentRow = 60;
    static constexpr float kCommentSlide = 0.2f;
    static constexpr float kDollarFlight = 3;

    engine::Ref<engine::GameObject> world;
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<FollowCamera> followCamera;
    int levelCount = 1;
    engine::Ref<engine::GameObject> cameraTarget;
    engine::Ref<engine::GameObject> commentItem;
    engine::Ref<Streamer> _streamer;
    int _currentCommentCount = 0;
    engine::Ref<engine::Transform> _commentsParent;
    int _earnDollars = 0;
    std::array<std::string, 13> _commenets;

    Pondrel();

    // Loop hooks.
    void onStart();
    void initLevel();
    bool onState(int mode);
    void updateUI();

    void showLiveStream(bool show);
    void setCameraState(int state);
    void removeAllComments();
    void addComment(const std::string& comment);
    static std::string getSimpleFormat(long long num);
    // Also the named message "updateNumber" the gates send to "Canvas".
    void updateNumber();
    void updateViewerNumber();

    // The level built by the last set-up, or none.
    engine::Transform* levelRoot() const;

private:
    void statePlaying();
    void stateRunning();
    void stateArrived();
    void streamStep();
    void stateWon();
    void stateLost();
    void flyDollar();
    engine::Transform* ui(const char* path) const;

public:
    static constexpr LoopHooks<Pondrel> kHooks{.initLevel = &Pondrel::initLevel,
                                               .updateUI = &Pondrel::updateUI,
                                               .onState = &Pondrel::onState,
                                               .onStart = &Pondrel::onStart,
                                               .levelLabel = &Pondrel::levelLabel,
                                               .followCamera = &Pondrel::followCamera,
                                               .levelCount = &Pondrel::levelCount};
};

// Registers the component types of this header; listed in pondrel::registerGame.
void registerPondrelTypes();

}  // namespace pondrel
