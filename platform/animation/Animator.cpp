/*
 * Runs a one-layer state machine over an AnimatorController and poses the object and its bones
 * from the result. bind() sets up parameter values and the default state on demand, and the
 * lookups, play calls, state queries and updates go through it first. Each update moves the clocks
 * and picks transitions in step(), then writes transforms in applyPose(). State clocks are
 * normalized, 1 being one full pass of the state's length, and are not wrapped, so they also count
 * loops. next_ is -1 outside a blend.
 */
#include "platform/animation/Animator.h"

#include <mutex>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

using PT = AnimatorController::ParameterType;
using CM = AnimatorController::ConditionMode;

namespace {
const char* paramTypeName(PT t) {
    switch (t) {
        case PT::Int: return "int";
        case PT::Float: return "float";
        case PT::Bool: return "bool";
        case PT::Trigger: return "trigger";
    }
    return "";
}
}  // namespace

// Comparing bound_ with the public controller field notices a swapped controller on the next call.
// A swap discards the parameter values, the current state and a running blend; with the same
// controller the call changes nothing.
bool Animator::bind() const {
    if (!controller) {
        bound_.reset();
        return false;
    }
    if (bound_ == controller) return true;
    bound_ = controller;
    values_.assign(bound_->parameters().size(), Value{});
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const auto& p = bound_->parameters()[i];
        values_[i] = {p.defaultInt, p.defaultFloat, p.defaultBool};
    }
    current_ = bound_->defaultState();
    time_ = 0;
    next_ = -1;
    nextTime_ = transitionElapsed_ = transitionDuration_ = 0;
    return true;
}

// Clearing bound_ forces bind() to restore the defaults. bonesBound_ stays as it is, so the rest
// pose captured earlier for this controller is kept.
void Animator::rebind() {
    bound_.reset();
    bind();
}

// Callers prefix the key by kind, such as "p:" for parameters and "s:" for states, so a missing
// parameter and a missing state of the same name each get their own line.
void Animator::warnOnce(const std::string& key, const std::string& line) const {
    if (!warned_.insert(key).second) return;
    Log::warning("Animator on \"" + name() + "\": " + line);
}

// Returns an index valid for both values_ and the controller's parameters, or -1 after a warning.
// Setters then do nothing and getters return zero or false.
int Animator::param(std::string_view name, PT type) const {
    if (!bind()) {
        warnOnce("\x01no-controller", "no controller, parameter \"" + std::string(name) + "\" ignored");
        return -1;
    }
    int i = bound_->findParameter(name);
    if (i < 0) {
        warnOnce("p:" + std::string(name), "parameter \"" + std::string(name) + "\" does not exist");
        return -1;
    }
    PT actual = bound_->parameters()[i].type;
    if (actual != type) {
        warnOnce("t:" + std::string(name) + ":" + paramTypeName(type),
                 "parameter \"" + std::string(name) + "\" is " + paramTypeName(actual) + ", not " + paramTypeName(type));
        return -1;
    }
    return i;
}

void Animator::setInteger(std::string_view name, int value) {
    if (int i = param(name, PT::Int); i >= 0) values_[i].i = value;
}
int Animator::getInteger(std::string_view name) const {
    int i = param(name, PT::Int);
    return i >= 0 ? values_[i].i : 0;
}
void Animator::setFloat(std::string_view name, float value) {
    if (int i = param(name, PT::Float); i >= 0) values_[i].f = value;
}
float Animator::getFloat(std::string_view name) const {
    int i = param(name, PT::Float);
    return i >= 0 ? values_[i].f : 0.0f;
}
void Animator::setBool(std::string_view name, bool value) {
    if (int i = param(name, PT::Bool); i >= 0) values_[i].b = value;
}
bool Animator::getBool(std::string_view name) const {
    int i = param(name, PT::Bool);
    return i >= 0 && values_[i].b;
}
// A trigger shares the bool slot. It stays set across updates until a transition that tests it is
// taken, or until resetTrigger().
void Animator::setTrigger(std::string_view name) {
    if (int i = param(name, PT::Trigger); i >= 0) values_[i].b = true;
}
void Animator::resetTrigger(std::string_view name) {
    if (int i = param(name, PT::Trigger); i >= 0) values_[i].b = false;
}
bool Animator::hasParameter(std::string_view name) const { return bind() && bound_->findParameter(name) >= 0; }

// A state of -1, as next_ holds outside a blend, gives a default-constructed result.
AnimatorStateInfo Animator::info(int state, float time) const {
    AnimatorStateInfo r;
    if (state < 0) return r;
    const auto& s = bound_->states()[state];
    r.name = s.name;
    r.shortNameHash = s.nameHash;
    r.fullPathHash = stringToHash("Base Layer." + s.name);
    r.length = s.length;
    r.normalizedTime = time;
    r.speed = s.speed;
    r.speedMultiplier = speed;
    r.loop = s.loop;
    return r;
}

AnimatorStateInfo Animator::getCurrentAnimatorStateInfo(int layer) const {
    if (layer != 0) {
        warnOnce("l:" + std::to_string(layer), "layer " + std::to_string(layer) + " does not exist");
        return {};
    }
    if (!bind()) return {};
    return info(current_, time_);
}

AnimatorStateInfo Animator::getNextAnimatorStateInfo(int layer) const {
    if (layer != 0 || !bind()) return {};
    return info(next_, nextTime_);
}

bool Animator::isInTransition(int layer) const { return layer == 0 && bind() && next_ >= 0; }

// Drops a running blend without finishing it. With kKeepTime, playing the current state again
// leaves its clock running, while another state starts at 0. Layer -1 is accepted like layer 0.
void Animator::playIndex(int state, int layer, float normalizedTime) {
    if (layer != 0 && layer != -1) {
        warnOnce("l:" + std::to_string(layer), "layer " + std::to_string(layer) + " does not exist");
        return;
    }
    next_ = -1;
    if (normalizedTime == kKeepTime) {
        if (state != current_) time_ = 0;
    } else {
        time_ = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
    }
    current_ = state;
}

void Animator::play(std::string_view stateName, int layer, float normalizedTime) {
    if (!bind()) {
        warnOnce("\x01no-controller-play", "no controller, cannot play \"" + std::string(stateName) + "\"");
        return;
    }
    int s = bound_->findState(stateName);
    if (s < 0) {
        warnOnce("s:" + std::string(stateName), "state \"" + std::string(stateName) + "\" does not exist");
        return;
    }
    playIndex(s, layer, normalizedTime);
}

void Animator::play(int stateNameHash, int layer, float normalizedTime) {
    if (!bind()) {
        warnOnce("\x01no-controller-play", "no controller, cannot play state hash " + std::to_string(stateNameHash));
        return;
    }
    int s = bound_->findStateByHash(stateNameHash);
    if (s < 0) {
        warnOnce("h:" + std::to_string(stateNameHash), "no state has the hash " + std::to_string(stateNameHash));
        return;
    }
    playIndex(s, layer, normalizedTime);
}

bool Animator::exitReached(const AnimatorController::Transition& t, float prev, float now) const {
    if (!t.hasExitTime) return true;
    float e = t.exitTime;
    // With e = 0.75, a step from 0.7 to 1.1 ends at 0.1 in the new loop, which fails the first
    // test. The second compares floor(-0.05) = -1 with floor(0.35) = 0 and finds that the exit was
    // passed.
    if (bound_->states()[current_].loop && e <= 1) {
        // Reached once in every loop: at or past e within this loop, or e of some loop passed in this step
        // (for e = 1: the end of the loop the step finishes).
        return now - std::floor(now) >= e || std::floor(prev - e) < std::floor(now - e);
    }
    // Counts total time, so in a looping state an exit time of 2.5 is reached after two and a half
    // loops.
    return now >= e;
}

// Every condition must hold, so an empty list passes. An int condition with an unsupported mode
// fails. Bools and triggers share the last branch, where any mode but IfNot asks for true.
bool Animator::conditionsHold(const AnimatorController::Transition& t) const {
    for (const auto& c : t.conditions) {
        const Value& v = values_[c.parameter];
        PT type = bound_->parameters()[c.parameter].type;
        bool ok = false;
        if (type == PT::Int) {
            switch (c.mode) {
                case CM::Equals: ok = v.i == c.intThreshold; break;
                case CM::NotEquals: ok = v.i != c.intThreshold; break;
                case CM::Greater: ok = v.i > c.intThreshold; break;
                case CM::Less: ok = v.i < c.intThreshold; break;
                default: break;
            }
        } else if (type == PT::Float) {
            ok = c.mode == CM::Greater ? v.f > c.threshold : (c.mode == CM::Less && v.f < c.threshold);
        } else {
            ok = c.mode == CM::IfNot ? !v.b : v.b;
        }
        if (!ok) return false;
    }
    return true;
}

// Triggers are cleared as the transition starts, not when its blend ends, so one setTrigger()
// can't also fire a later transition. Triggers tested by transitions not taken stay set.
void Animator::take(const AnimatorController::Transition& t) {
    for (const auto& c : t.conditions)
        if (bound_->parameters()[c.parameter].type == PT::Trigger) values_[c.parameter].b = false;
    if (t.duration <= 0) {
        current_ = t.to;
        time_ = t.offset;
        next_ = -1;
        return;
    }
    next_ = t.to;
    nextTime_ = t.offset;
    transitionElapsed_ = 0;
    transitionDuration_ = t.duration;
}

void Animator::update(float dt) {
    if (!bind()) return;
    step(dt);
    applyPose();
}

// With length 2 and both speeds 1, a dt of 0.5 moves the clock by 0.25. At most one transition is
// taken per step, and any-state transitions are tried before the current state's own.
void Animator::step(float dt) {
    float d = dt * speed;
    if (!std::isfinite(d)) d = 0;
    const auto& states = bound_->states();
    const auto& cur = states[current_];
    float prev = time_;
    time_ += d * cur.speed / cur.length;
    if (next_ >= 0) {
        const auto& nx = states[next_];
        nextTime_ += d * nx.speed / nx.length;
        // The absolute value lets a blend finish when speed is negative.
        transitionElapsed_ += std::fabs(d);
        if (transitionElapsed_ >= transitionDuration_) {
            current_ = next_;
            // The target's clock has been running during the blend, so carrying it over avoids a
            // jump. Returning below means that no transition can interrupt a blend.
            time_ = nextTime_;
            next_ = -1;
        }
        return;
    }
    const auto& all = bound_->transitions();
    for (int i : bound_->anyStateTransitions()) {
        const auto& t = all[i];
        if (t.to == current_ && !t.canTransitionToSelf) continue;
        if (exitReached(t, prev, time_) && conditionsHold(t)) return take(t);
    }
    for (int i : states[current_].transitions) {
        const auto& t = all[i];
        if (exitReached(t, prev, time_) && conditionsHold(t)) return take(t);
    }
}

// Builds one track table per controller and shares it between animators. The list holds
// controllers weakly, so it doesn't keep them alive, and ownership is compared rather than
// addresses. Tracks point straight into the clips' curve vectors, so those vectors must not be
// changed or replaced while a table is in use.
std::shared_ptr<const Animator::TrackTable> Animator::tracksFor(const std::shared_ptr<const AnimatorController>& c) {
    static std::mutex mutex;
    static std::vector<std::pair<std::weak_ptr<const AnimatorController>, std::shared_ptr<const TrackTable>>> tables;
    std::lock_guard lock(mutex);
    std::erase_if(tables, [](const auto& e) { return e.first.expired(); });
    for (const auto& [owner, table] : tables)
        if (!owner.owner_before(c) && !c.owner_before(owner)) return table;
    auto table = std::make_shared<TrackTable>();
    const auto& paths = c->bonePaths();
    const auto& states = c->states();
    table->tracks.resize(paths.size() * states.size());
    table->moves.assign(paths.size(), 0);
    auto pick = [](const std::vector<ClipKeyframe>& k) { return k.empty() ? nullptr : &k; };
    for (std::size_t b = 0; b < paths.size(); ++b)
        for (std::size_t s = 0; s < states.size(); ++s) {
            const AnimationClip* clip = states[s].motion.get();
            if (!clip) continue;
            // One row per state, one column per bone path: with 3 paths, state 2 and bone 1 use
            // index 7.
            BoneTrack& track = table->tracks[s * paths.size() + b];
            if (paths[b].empty()) {
                track = {pick(clip->position), pick(clip->rotation), pick(clip->scale)};
            } else if (const BoneCurves* curves = clip->bone(paths[b])) {
                track = {pick(curves->position), pick(curves->rotation), pick(curves->scale)};
            }
            // Bits 1, 2 and 4 mark position, rotation and scale. They are merged over all states,
            // so a property animated in one state is also written in the others.
            table->moves[b] |= (track.position ? 1 : 0) | (track.rotation ? 2 : 0) | (track.scale ? 4 : 0);
        }
    tables.emplace_back(c, table);
    return table;
}

// Captures the rest pose, which stands in for absent curves. It must run before the first write
// for a controller, or an animated pose would be taken as rest. Bones not found keep a null
// transform and are skipped.
void Animator::bindBones() const {
    if (bonesBound_ == bound_) return;
    bonesBound_ = bound_;
    bones_.clear();
    tracks_ = tracksFor(bound_);
    const auto& paths = bound_->bonePaths();
    bones_.resize(paths.size());
    for (std::size_t b = 0; b < paths.size(); ++b) {
        Transform* t = paths[b].empty() ? &transform() : transform().find(paths[b]);
        if (!t) warnOnce("b:" + paths[b], "no bone \"" + paths[b] + "\" below it");
        Bone& bone = bones_[b];
        bone.t = t;
        if (t) {
            bone.position = t->localPosition();
            bone.rotation = t->localRotation();
            bone.scale = t->localScale();
        }
        bone.moves = tracks_->moves[b];
    }
}

namespace {
// Seconds into the clip for a normalized time: within the loop, or clamped to the clip.
float clipSeconds(const AnimatorController::State& s, float normalized) {
    // A looping state of length 4 at 2.25 gives 1 second; without looping it gives 4. A looping
    // clock at -0.25 maps to 0.75 of the clip.
    float f = s.loop ? normalized - std::floor(normalized) : math::clamp(normalized, 0.0f, 1.0f);
    return std::isfinite(f) ? f * s.length : 0.0f;
}
}  // namespace

void Animator::applyPose() {
    if (!bind() || bound_->bonePaths().empty() || !enabled()) return;
    bindBones();
    const auto& states = bound_->states();
    const std::size_t n = bones_.size();
    const float ta = clipSeconds(states[current_], time_);
    const bool blend = next_ >= 0 && transitionDuration_ > 0;
    const float tb = blend ? clipSeconds(states[next_], nextTime_) : 0.0f;
    // After 0.1 of a 0.4 second blend the weight is 0.25. The duration test in blend rules out a
    // division by zero.
    const float w = blend ? math::clamp01(transitionElapsed_ / transitionDuration_) : 0.0f;
    const BoneTrack* tracks = tracks_->tracks.data();
    for (std::size_t b = 0; b < n; ++b) {
        const Bone& bone = bones_[b];
        Transform* t = bone.t.get();
        // Properties that no state animates are left alone, so other code can drive them.
        if (!t || !bone.moves) continue;
        const BoneTrack& A = tracks[static_cast<std::size_t>(current_) * n + b];
        const BoneTrack* B = blend ? &tracks[static_cast<std::size_t>(next_) * n + b] : nullptr;
        auto vec = [](const std::vector<ClipKeyframe>* c, float time, const Vector3& rest) {
            return c ? AnimationClip::evaluate(*c, time) : rest;
        };
        auto rot = [](const std::vector<ClipKeyframe>* c, float time, const Quaternion& rest) {
            return c ? math::euler(AnimationClip::evaluate(*c, time)) : rest;
        };
        if (bone.moves & 1) {
            Vector3 p = vec(A.position, ta, bone.position);
            if (B) p = math::lerp(p, vec(B->position, tb, bone.position), w);
            t->setLocalPosition(p);
        }
        if (bone.moves & 2) {
            Quaternion q = rot(A.rotation, ta, bone.rotation);
            // Euler curves are converted to quaternions before blending, so the mix follows the
            // rotation between the two poses instead of mixing angles axis by axis.
            if (B) q = math::slerp(q, rot(B->rotation, tb, bone.rotation), w);
            t->setLocalRotation(q);
        }
        if (bone.moves & 4) {
            Vector3 sc = vec(A.scale, ta, bone.scale);
            if (B) sc = math::lerp(sc, vec(B->scale, tb, bone.scale), w);
            t->setLocalScale(sc);
        }
    }
}

void Animator::update() {
    update(Time::deltaTime());
}

void Animator::onDisable() {
    // Dropping bound_ makes the next bind() start again from the default state and parameter
    // values; the flag keeps both.
    if (!keepAnimatorStateOnDisable) bound_.reset();
}

void registerAnimatorTypes() {
    registerType<Animator>("Animator")
        .field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("applyRootMotion", &Animator::applyRootMotion)
        .field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable)
        .method("rebind", &Animator::rebind);
}

}  // namespace engine
