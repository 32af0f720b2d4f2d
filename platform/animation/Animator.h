#pragma once
// The animator component: runs an AnimatorController's state machine on one layer (layer 0).
// Parameters drive transitions; the current state's normalized time advances by
// deltaTime * speed * state speed / clip length each frame. States with a motion clip pose the
// animator's object and the bones below it after each update, cross-fading during transitions;
// a disabled animator (a ragdoll) poses nothing.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {

// A snapshot of one state of a layer.
struct AnimatorStateInfo {
    std::string name;        // "" when there is no such state (no controller, no next state)
    int shortNameHash = 0;   // Animator::stringToHash(name)
    int fullPathHash = 0;    // Animator::stringToHash("Base Layer." + name)
    float length = 0;        // clip length in seconds
    // Loops played so far plus the fraction of the current one: 2.25 is a quarter into the third loop.
    float normalizedTime = 0;
    float speed = 1;         // the state's speed
    float speedMultiplier = 1;  // the animator's speed
    bool loop = false;
    bool isName(std::string_view n) const { return !name.empty() && name == n; }
};

class Animator : public Behaviour {
public:
    // Passed as normalizedTime to play(): keep the time when the state is already current, else start at 0.
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    std::shared_ptr<AnimatorController> controller;
    float speed = 1;
    bool applyRootMotion = false;
    // When false, disabling the component returns it to the default state and default parameters.
    bool keepAnimatorStateOnDisable = true;

    AnimatorController* runtimeAnimatorController() const { return controller.get(); }
    static int stringToHash(std::string_view name) { return AnimatorController::stringToHash(name); }
    int layerCount() const { return controller ? 1 : 0; }

    // Parameters by name. An unknown name or a parameter of another type logs once and does nothing
    // (getters return 0 / false).
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    // A trigger stays set until a transition that tests it is taken, or until reset.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool hasParameter(std::string_view name) const;

    AnimatorStateInfo getCurrentAnimatorStateInfo(int layer) const;
    // The destination of the running transition; an empty info when none runs.
    AnimatorStateInfo getNextAnimatorStateInfo(int layer) const;
    bool isInTransition(int layer) const;

    // Makes `stateName` the current state at `normalizedTime` at once (state info shows it now);
    // a running transition is dropped. An unknown state logs once and does nothing.
    void play(std::string_view stateName, int layer = 0, float normalizedTime = kKeepTime);
    void play(int stateNameHash, int layer = 0, float normalizedTime = kKeepTime);
    // Evaluates the state machine for `dt` seconds (times speed), enabled or not; update(0) applies
    // transitions whose conditions hold without moving time.
    void update(float dt);
    // Back to the default state at time 0 with the default parameter values.
    void rebind();
    // Writes the pose of the current state (blended with the next one in a transition) to the bones.
    void applyPose();

    void update() override;
    void onDisable() override;

private:
    struct Value {
        int i = 0;
        float f = 0;
        bool b = false;
    };
    bool bind() const;
    int param(std::string_view name, AnimatorController::ParameterType type) const;
    void warnOnce(const std::string& key, const std::string& line) const;
    AnimatorStateInfo info(int state, float time) const;
    void playIndex(int state, int layer, float normalizedTime);
    bool exitReached(const AnimatorController::Transition& t, float prev, float now) const;
    bool conditionsHold(const AnimatorController::Transition& t) const;
    void take(const AnimatorController::Transition& t);
    void bindBones() const;
    void step(float dt);

    // A bone the controller's motions move, with the pose it had when the animator bound; `moves`
    // says which of position, rotation and scale some motion animates (bits 1, 2, 4).
    struct Bone {
        Ref<Transform> t;
        Vector3 position{0};
        Quaternion rotation{1, 0, 0, 0};
        Vector3 scale{1};
        int moves = 0;
    };
    // Per state, per bone: the curves that state's motion has for the bone (or none).
    struct BoneTrack {
        const std::vector<ClipKeyframe>* position = nullptr;
        const std::vector<ClipKeyframe>* rotation = nullptr;
        const std::vector<ClipKeyframe>* scale = nullptr;
    };

    // Run-time state, bound to the controller it was made for; rebuilt when `controller` changes.
    mutable std::shared_ptr<const AnimatorController> bound_;
    mutable std::vector<Value> values_;
    mutable int current_ = 0;
    mutable float time_ = 0;
    mutable int next_ = -1;
    mutable float nextTime_ = 0;
    mutable float transitionElapsed_ = 0;
    mutable float transitionDuration_ = 0;
    mutable std::unordered_set<std::string> warned_;
    // The curves of a controller's states per bone, shared by the animators of that controller (it and
    // its clips do not change once parsed).
    struct TrackTable {
        std::vector<BoneTrack> tracks;  // states x bones
        std::vector<int> moves;         // per bone, as Bone::moves
    };
    static std::shared_ptr<const TrackTable> tracksFor(const std::shared_ptr<const AnimatorController>& c);

    mutable std::shared_ptr<const AnimatorController> bonesBound_;
    mutable std::vector<Bone> bones_;
    mutable std::shared_ptr<const TrackTable> tracks_;
};

// Registers the component types of this header; listed in registerPlatformTypes.
void registerAnimatorTypes();

}  // namespace engine
