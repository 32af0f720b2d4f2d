/*
 * Turns the JSON text of an animation state machine into an AnimatorController, and looks up its
 * states and parameters by name or hash. The load path supplies the text to parse, which runs a
 * short-lived reader over a fresh controller. The reader works in a fixed order, parameters, then
 * states, then transitions, because conditions refer to parameters and transitions to states by
 * index. The lookups double as duplicate checks while the lists are still filling. The reading
 * code relies on ctx_.fail not returning, since the lines after a failed check use the value as if
 * it had passed.
 */
#include "platform/animation/AnimatorController.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/AnimationJson.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"

using nlohmann::json;

namespace engine {

using namespace animation_detail;

// 32-bit FNV-1a: each byte is xored in first, then the hash is multiplied, with unsigned
// arithmetic wrapping modulo 2^32. The name "a" gives 0xE40C292C, which comes back as the int
// -468965076, so negative hashes are normal.
int AnimatorController::stringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    // Bytes are taken as unsigned char because a signed char above 0x7F would sign-extend, flip
    // the upper bits of h and make the result differ between platforms.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Linear search with an exact, case-sensitive match. The index returned is the position in
// states_, which is what transitions and defaultState_ store; -1 means not found.
int AnimatorController::findState(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Compares the hashes stored while the states were read. Names are checked for uniqueness but
// hashes are not, so if two names hash alike the earlier state is returned.
int AnimatorController::findStateByHash(int hash) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].nameHash == hash) return static_cast<int>(i);
    return -1;
}

int AnimatorController::findParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Builds a controller from parsed JSON, checking every value and naming the place of the first fault.
class AnimatorControllerReader {
public:
    // Keeps references only, so the controller and the context must both outlive the reader.
    AnimatorControllerReader(AnimatorController& c, LoadContext& ctx) : c_(c), ctx_(ctx) {}

    // States are read in two passes. The first creates every state without its transitions, so
    // that the second can resolve a "to" naming a state further down the list, such as state 0
    // leading to state 3.
    void read(const json& root) {
        checkObjectKeys(root, {"name", "parameters", "states", "defaultState", "anyState"}, ctx_);
        readString(root, "name", c_.name_, ctx_);
        // Parameters are optional, but without them any condition fails, because its parameter
        // name cannot be found.
        if (root.contains("parameters")) parameters(root["parameters"]);
        if (!root.contains("states")) ctx_.fail("a \"states\" array");
        statesFirstPass(root["states"]);
        // Without a "defaultState" the first state is the default; index 0 is valid because
        // statesFirstPass rejects an empty array.
        c_.defaultState_ = 0;
        if (root.contains("defaultState")) {
            PointerScope p(ctx_, "defaultState");
            c_.defaultState_ = stateIndex(root["defaultState"]);
        }
        {
            PointerScope p(ctx_, "states");
            const json& states = root["states"];
            for (std::size_t i = 0; i < states.size(); ++i) {
                // Each scope adds one step to the place a failure reports and removes it when it
                // ends, so nested scopes spell out a path such as states, 2, transitions, 0.
                PointerScope pi(ctx_, std::to_string(i));
                if (!states[i].contains("transitions")) continue;
                PointerScope pt(ctx_, "transitions");
                // JSON index i equals the index in states_ because the first pass pushed one state
                // per element. The reference to the state's list stays valid since states_ no
                // longer grows.
                transitionList(states[i]["transitions"], static_cast<int>(i), c_.states_[i].transitions);
            }
        }
        if (root.contains("anyState")) {
            PointerScope p(ctx_, "anyState");
            // The source index -1 marks a transition that belongs to no single state.
            transitionList(root["anyState"], -1, c_.anyState_);
        }
    }

private:
    void parameters(const json& list) {
        PointerScope p(ctx_, "parameters");
        if (!list.is_array()) ctx_.fail("an array of parameters, got " + describe(list));
        for (std::size_t i = 0; i < list.size(); ++i) {
            PointerScope pi(ctx_, std::to_string(i));
            const json& j = list[i];
            checkObjectKeys(j, {"name", "type", "default"}, ctx_);
            AnimatorController::Parameter par;
            if (!j.contains("name")) ctx_.fail("a parameter with a \"name\"");
            readString(j, "name", par.name, ctx_);
            // Finds duplicates among the parameters already pushed, so the second of two equal
            // names is the one reported.
            if (par.name.empty() || c_.findParameter(par.name) >= 0) {
                PointerScope pn(ctx_, "name");
                ctx_.fail("a non-empty name not used by another parameter, got " + describe(j["name"]));
            }
            if (!j.contains("type")) ctx_.fail("a parameter with a \"type\" (int, float, bool or trigger)");
            std::string type;
            readString(j, "type", type, ctx_);
            using T = AnimatorController::ParameterType;
            if (type == "int") par.type = T::Int;
            else if (type == "float") par.type = T::Float;
            else if (type == "bool") par.type = T::Bool;
            else if (type == "trigger") par.type = T::Trigger;
            else {
                PointerScope pt(ctx_, "type");
                ctx_.fail("one of int, float, bool, trigger, got " + describe(j["type"]));
            }
            if (j.contains("default")) {
                // Only the default field that matches the type is filled; the others keep their
                // initial values.
                switch (par.type) {
                    case T::Int: readInt(j, "default", par.defaultInt, ctx_); break;
                    case T::Float: readNumber(j, "default", par.defaultFloat, ctx_); break;
                    case T::Bool: readBool(j, "default", par.defaultBool, ctx_); break;
                    case T::Trigger: {
                        PointerScope pd(ctx_, "default");
                        ctx_.fail("no default for a trigger (triggers start unset)");
                    }
                }
            }
            c_.parameters_.push_back(std::move(par));
        }
    }

    void statesFirstPass(const json& list) {
        PointerScope p(ctx_, "states");
        if (!list.is_array() || list.empty()) ctx_.fail("a non-empty array of states, got " + describe(list));
        for (std::size_t i = 0; i < list.size(); ++i) {
            PointerScope pi(ctx_, std::to_string(i));
            const json& j = list[i];
            checkObjectKeys(j, {"name", "clip", "motion", "length", "speed", "loop", "transitions"}, ctx_);
            AnimatorController::State s;
            if (!j.contains("name")) ctx_.fail("a state with a \"name\"");
            readString(j, "name", s.name, ctx_);
            if (s.name.empty() || c_.findState(s.name) >= 0) {
                PointerScope pn(ctx_, "name");
                ctx_.fail("a non-empty name not used by another state, got " + describe(j["name"]));
            }
            s.nameHash = AnimatorController::stringToHash(s.name);
            // The clip name falls back to the state's name, and stays so when "clip" is absent.
            s.clip = s.name;
            readString(j, "clip", s.clip, ctx_);
            // Must run before "length" and "loop" are read, so that explicit values override the
            // clip's. A state with a 1.5 second looping motion and "length": 2 ends up 2 seconds
            // long and still looping.
            readMotion(s, j);
            readNumber(j, "length", s.length, ctx_, true);
            readNumber(j, "speed", s.speed, ctx_);
            readBool(j, "loop", s.loop, ctx_);
            addClip(s, j);
            c_.states_.push_back(std::move(s));
        }
    }

    // "motion": a clip resource path; its length and loop flag are the state's defaults.
    void readMotion(AnimatorController::State& s, const json& j) {
        auto it = j.find("motion");
        if (it == j.end()) return;
        PointerScope pm(ctx_, "motion");
        if (!it->is_string()) ctx_.fail("a clip resource path, got " + describe(*it));
        auto clip = AnimationClip::load(it->get<std::string>());
        if (!clip) ctx_.fail("a clip resource that loads, got " + describe(*it));
        s.motion = clip;
        s.length = clip->length;
        s.loop = clip->loop;
        // Keeps bonePaths_ sorted and free of duplicates across all states: adding "Leg" to
        // "Hips", "Spine" inserts it at index 1 and moves "Spine" to 2. An index into the list is
        // therefore settled only once every state has been read.
        auto add = [this](const std::string& path) {
            auto& paths = c_.bonePaths_;
            auto at = std::lower_bound(paths.begin(), paths.end(), path);
            if (at == paths.end() || *at != path) paths.insert(at, path);
        };
        if (clip->hasCurves()) add("");
        for (const auto& b : clip->bones) add(b.path);
    }

    // A clip named by several states must have one length.
    void addClip(const AnimatorController::State& s, const json& j) {
        for (auto& clip : c_.clips_) {
            if (clip.name != s.clip) continue;
            if (clip.length != s.length) {
                // Blames "length" when the state gives one; otherwise the mismatch came from a
                // default or the motion, and "clip" is the key to point at.
                PointerScope pl(ctx_, j.contains("length") ? "length" : "clip");
                ctx_.fail("the length " + json(clip.length).dump() + " that clip \"" + s.clip +
                          "\" has in an earlier state, got " + json(s.length).dump());
            }
            return;
        }
        AnimationClip clip;
        clip.name = s.clip;
        clip.length = s.length;
        clip.loop = s.loop;
        c_.clips_.push_back(std::move(clip));
    }

    // Usable only after statesFirstPass, when all names are known.
    int stateIndex(const json& j) {
        if (!j.is_string()) ctx_.fail("the name of a state, got " + describe(j));
        int i = c_.findState(j.get<std::string>());
        if (i < 0) ctx_.fail("the name of a state, got " + describe(j));
        return i;
    }

    // All transitions share one flat list, and a state or anyState holds indices into it. The
    // index is the size before the push: with 3 transitions stored, a list of two yields 3 and 4.
    // Order in the JSON is preserved.
    void transitionList(const json& list, int from, std::vector<int>& out) {
        if (!list.is_array()) ctx_.fail("an array of transitions, got " + describe(list));
        for (std::size_t i = 0; i < list.size(); ++i) {
            PointerScope pi(ctx_, std::to_string(i));
            out.push_back(static_cast<int>(c_.transitions_.size()));
            c_.transitions_.push_back(transition(list[i], from));
        }
    }

    AnimatorController::Transition transition(const json& j, int from) {
        // "canTransitionToSelf" is listed as a key only for transitions without a source state;
        // elsewhere the field keeps its default.
        if (from < 0)
            checkObjectKeys(j, {"to", "conditions", "hasExitTime", "exitTime", "duration", "offset", "canTransitionToSelf"}, ctx_);
        else
            checkObjectKeys(j, {"to", "conditions", "hasExitTime", "exitTime", "duration", "offset"}, ctx_);
        AnimatorController::Transition t;
        t.from = from;
        if (!j.contains("to")) ctx_.fail("a transition with a \"to\" state");
        {
            PointerScope p(ctx_, "to");
            t.to = stateIndex(j["to"]);
        }
        readBool(j, "hasExitTime", t.hasExitTime, ctx_);
        if (j.contains("exitTime")) {
            readNumber(j, "exitTime", t.exitTime, ctx_);
            if (t.exitTime < 0) {
                PointerScope p(ctx_, "exitTime");
                ctx_.fail("a normalized time >= 0, got " + describe(j["exitTime"]));
            }
            // Giving an exit time is enough to switch it on: "exitTime": 0.9 alone sets
            // hasExitTime. An explicit "hasExitTime": false is respected, and the transition then
            // needs conditions.
            if (!j.contains("hasExitTime")) t.hasExitTime = true;
        }
        readNumber(j, "duration", t.duration, ctx_);
        if (t.duration < 0) {
            PointerScope p(ctx_, "duration");
            ctx_.fail("a number of seconds >= 0, got " + describe(j["duration"]));
        }
        readNumber(j, "offset", t.offset, ctx_);
        if (t.offset < 0) {
            PointerScope p(ctx_, "offset");
            ctx_.fail("a normalized time >= 0, got " + describe(j["offset"]));
        }
        readBool(j, "canTransitionToSelf", t.canTransitionToSelf, ctx_);
        if (j.contains("conditions")) {
            PointerScope p(ctx_, "conditions");
            const json& list = j["conditions"];
            if (!list.is_array()) ctx_.fail("an array of conditions, got " + describe(list));
            for (std::size_t i = 0; i < list.size(); ++i) {
                PointerScope pi(ctx_, std::to_string(i));
                t.conditions.push_back(condition(list[i]));
            }
        }
        if (t.conditions.empty() && !t.hasExitTime)
            ctx_.fail("conditions or an exit time (a transition with neither would fire every frame)");
        return t;
    }

    AnimatorController::Condition condition(const json& j) {
        checkObjectKeys(j, {"parameter", "mode", "value"}, ctx_);
        AnimatorController::Condition c;
        if (!j.contains("parameter")) ctx_.fail("a condition with a \"parameter\"");
        {
            PointerScope p(ctx_, "parameter");
            const json& pj = j["parameter"];
            // A value that is not a string is mapped to -1 as well, so both mistakes end in the
            // same message.
            c.parameter = pj.is_string() ? c_.findParameter(pj.get<std::string>()) : -1;
            if (c.parameter < 0) ctx_.fail("the name of a parameter, got " + describe(pj));
        }
        const auto& par = c_.parameters_[c.parameter];
        using T = AnimatorController::ParameterType;
        using M = AnimatorController::ConditionMode;
        // A trigger has a single mode, so it may be left out. For other types the initial value
        // matches no allowed mode, which makes a missing "mode" fail below.
        std::string mode = par.type == T::Trigger ? "trigger" : "";
        readString(j, "mode", mode, ctx_);
        const char* allowed = "";
        bool needsValue = false;
        bool ok = false;
        switch (par.type) {
            case T::Int:
                allowed = "equals, notEquals, greater or less";
                needsValue = true;
                ok = mode == "equals" || mode == "notEquals" || mode == "greater" || mode == "less";
                break;
            case T::Float:
                allowed = "greater or less";
                needsValue = true;
                ok = mode == "greater" || mode == "less";
                break;
            case T::Bool:
                allowed = "true or false";
                ok = mode == "true" || mode == "false";
                break;
            case T::Trigger:
                allowed = "trigger";
                ok = mode == "trigger";
                break;
        }
        if (!ok) {
            PointerScope p(ctx_, "mode");
            ctx_.fail(std::string("a mode ") + allowed + " for " + typeName(par.type) + " parameter \"" + par.name +
                      "\", got " + (j.contains("mode") ? describe(j["mode"]) : std::string("none")));
        }
        if (mode == "equals") c.mode = M::Equals;
        else if (mode == "notEquals") c.mode = M::NotEquals;
        else if (mode == "greater") c.mode = M::Greater;
        else if (mode == "less") c.mode = M::Less;
        else if (mode == "false") c.mode = M::IfNot;
        else c.mode = M::If;
        if (needsValue) {
            if (!j.contains("value")) ctx_.fail("a \"value\" to compare " + par.name + " with");
            if (par.type == T::Int) {
                readInt(j, "value", c.intThreshold, ctx_);
                // The float copy is exact only up to 2^24 in magnitude: 16777217 becomes 16777216,
                // while intThreshold keeps the exact value.
                c.threshold = static_cast<float>(c.intThreshold);
            } else {
                readNumber(j, "value", c.threshold, ctx_);
            }
        } else if (j.contains("value")) {
            PointerScope p(ctx_, "value");
            ctx_.fail(std::string("no value for a ") + typeName(par.type) + " condition");
        }
        return c;
    }

    static const char* typeName(AnimatorController::ParameterType t) {
        switch (t) {
            case AnimatorController::ParameterType::Int: return "int";
            case AnimatorController::ParameterType::Float: return "float";
            case AnimatorController::ParameterType::Bool: return "bool";
            case AnimatorController::ParameterType::Trigger: return "trigger";
        }
        // Reached only by a value outside the four enumerators.
        return "";
    }

    AnimatorController& c_;
    LoadContext& ctx_;
};

// The parsed JSON and the reader are temporaries that live until read returns, so the controller
// must not keep references into the JSON.
std::shared_ptr<AnimatorController> AnimatorController::parse(const std::string& text, const std::string& file) {
    auto c = std::make_shared<AnimatorController>();
    LoadContext ctx;
    ctx.file = file;
    AnimatorControllerReader(*c, ctx).read(parseJson(text, file));
    return c;
}

std::shared_ptr<AnimatorController> AnimatorController::load(const std::string& path) {
    return Resources::cachedJson<AnimatorController>(path, "animator controller",
                                                     [&](const std::string& text, const std::string& file) {
                                                         auto c = parse(text, file);
                                                         // A name in the JSON wins; otherwise the name comes
                                                         // from the path. Calling parse directly leaves an
                                                         // absent name empty.
                                                         if (c->name_.empty()) c->name_ = Resources::baseName(path);
                                                         return c;
                                                     });
}

}  // namespace engine
