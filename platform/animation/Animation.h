#pragma once
// The legacy animation component: plays one clip by time, writing the clip's transform curves
// (when it has any) to its own object; a looping clip repeats, another stops at its end.
#include <memory>
#include <string_view>

#include "platform/animation/AnimationClip.h"
#include "platform/core/Component.h"

namespace engine {

class Animation : public Behaviour {
public:
    std::shared_ptr<AnimationClip> clip;
    bool playAutomatically = true;  // play when the component starts

    // Plays the clip from its start, posing the object at once; false when there is no clip.
    bool play();
    // Plays the clip when its name is `clipName`; otherwise logs and returns false.
    bool play(std::string_view clipName);
    // Stops and rewinds to 0; the object keeps its last pose.
    void stop();
    bool isPlaying() const { return playing_; }
    bool isPlaying(std::string_view clipName) const { return playing_ && clip && clip->name == clipName; }
    // Seconds into the clip (within the current loop for a looping clip).
    float time() const { return time_; }
    void setTime(float seconds);

    void start() override;
    void update() override;

private:
    void apply();
    bool playing_ = false;
    float time_ = 0;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerAnimationTypes();

}  // namespace engine
