#pragma once
// An animator controller: the parameters, states and transitions an Animator runs, loaded from
// assets/animators/<name>.json (format in docs/animator-format.md). Immutable once loaded.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"

namespace engine {

class AnimatorController {
public:
    enum class ParameterType { Int, Float, Bool, Trigger };
    struct Parameter {
        std::string name;
        ParameterType type = ParameterType::Int;
        float defaultFloat = 0;
        int defaultInt = 0;
        bool defaultBool = false;
    };

    // Int: Equals, NotEquals, Greater, Less. Float: Greater, Less. Bool: If (true), IfNot (false).
    // Trigger: If (set; consumed when its transition is taken).
    enum class ConditionMode { Equals, NotEquals, Greater, Less, If, IfNot };
    struct Condition {
        int parameter = 0;  // index into parameters()
        ConditionMode mode = ConditionMode::If;
        float threshold = 0;   // float conditions
        int intThreshold = 0;  // int conditions
    };

    struct Transition {
        int from = -1;  // state index; -1 for "any state"
        int to = 0;
        std::vector<Condition> conditions;
        bool hasExitTime = false;
        float exitTime = 1;      // normalized time of the source state
        float duration = 0;      // seconds of cross-fade; 0 switches at once
        float offset = 0;        // normalized time the destination starts at
        bool canTransitionToSelf = false;  // any-state transitions only
    };

    struct State {
        std::string name;
        int nameHash = 0;
        std::string clip;   // clip name; the state's name when the file gives none
        float length = 1;   // clip length in seconds, above zero
        float speed = 1;
        bool loop = true;
        std::vector<int> transitions;  // indexes into transitions(), in file order
        // The clip whose bone curves pose the animator's object and bones in this state; none holds
        // the bones in the pose they had when the animator bound.
        std::shared_ptr<const AnimationClip> motion;
    };

    // "animators/x" is assets/animators/x.json, parsed once; none and a log line when missing or malformed.
    static std::shared_ptr<AnimatorController> load(const std::string& path);
    // Parses controller text; throws AssetError naming `file` and the JSON position.
    static std::shared_ptr<AnimatorController> parse(const std::string& text, const std::string& file);

    const std::string& name() const { return name_; }
    const std::vector<Parameter>& parameters() const { return parameters_; }
    const std::vector<State>& states() const { return states_; }
    const std::vector<Transition>& transitions() const { return transitions_; }
    // Any-state transitions, in file order; they are checked before the current state's own.
    const std::vector<int>& anyStateTransitions() const { return anyState_; }
    int defaultState() const { return defaultState_; }
    int findState(std::string_view name) const;
    int findStateByHash(int hash) const;
    int findParameter(std::string_view name) const;
    // The 32-bit hash of a state or parameter name (FNV-1a), as state infos report it.
    static int stringToHash(std::string_view name);
    // One clip per distinct clip name, in the order the states first name them.
    const std::vector<AnimationClip>& animationClips() const { return clips_; }
    // The bone paths some state's motion moves, sorted; "" stands for the animator's own object.
    const std::vector<std::string>& bonePaths() const { return bonePaths_; }

private:
    friend class AnimatorControllerReader;
    std::string name_;
    std::vector<Parameter> parameters_;
    std::vector<State> states_;
    std::vector<Transition> transitions_;
    std::vector<int> anyState_;
    int defaultState_ = 0;
    std::vector<AnimationClip> clips_;
    std::vector<std::string> bonePaths_;
};

}  // namespace engine
