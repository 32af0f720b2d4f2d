/*
 * Runs the dance as a small state machine on top of the level loop. Set-up loads the level's song
 * and derives the dancer's speed from its music; the first press starts move 1. From there
 * ShowPose shows the ghost and starts the music, and WaitTap judges presses against
 * _randomTimePoint until one hits. A hit raises _currState and goes back to ShowPose once the move
 * has run out, or to Won after the seventh.
 */
#include "games/timing/jivorin/JivorinMain.h"

#include <cmath>
#include <sstream>

#include "framework/helpers/Utils.h"
#include "games/timing/jivorin/DanceSong.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Resources.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/render/MeshBake.h"
#include "platform/render/MeshFilter.h"

using engine::GameObject;
using engine::Transform;
using engine::Vector3;

namespace jivorin {

namespace {

std::string number(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Presses on the UI, such as the settings button, must neither start the dance nor count as taps.
bool pressedOffUi() { return engine::Input::getMouseButtonDown(0) && !Utils::isPointerOverUI(); }

}  // namespace

// The bound is exclusive: for a target of 1.07, a tap at 1.16 hits and one at 1.18 misses. The
// sign test keeps the -1 of an unset pose from ever matching.
bool isHit(float target, float now) {
    return target >= 0 && std::fabs(target - now) < JivorinMain::kHitWindow;
}

// A 1.6 s loop gives 2 / 1.6 = 1.25. NaN fails the first test; infinity needs the second, or the
// speed would be 0 and the dancer would stand still.
float danceSpeed(float loopSeconds) {
    return loopSeconds > 0 && std::isfinite(loopSeconds) ? JivorinMain::kMoveLength / loopSeconds : 1.0f;
}

AnimatorUpdate* JivorinMain::dancer() const {
    return animatorUpdates.size() > 0 ? animatorUpdates[0].get() : nullptr;
}

AnimatorUpdate* JivorinMain::ghost() const {
    return animatorUpdates.size() > 1 ? animatorUpdates[1].get() : nullptr;
}

engine::Animator* JivorinMain::dancerAnimator() const {
    AnimatorUpdate* d = dancer();
    return d ? d->animator.get() : nullptr;
}

DanceSong* JivorinMain::song() const { return _song.get(); }

// Seconds within the current loop of the clip, so a missed pose comes round again: a normalized
// time of 1.75 gives 1.5.
float JivorinMain::dancerTime() const { return Utils::getCurrentAnimationTime(dancerAnimator()); }

void JivorinMain::initLevel() {
    _currState = 1;
    _randomTimePoint = -1;
    // The order matters: loadSong picks the level by _level and sets _speed, which the dancer is
    // given below.
    readLevel();
    loadSong();
    // A restart begins the dance again: the dancer back to idle, facing front, and no ghost yet.
    if (AnimatorUpdate* d = dancer()) {
        d->init();
        d->setState(0);
        d->setSpeed(_speed);
        if (engine::Animator* a = d->animator.get()) a->play("idle", 0, 0);
        d->transform().setLocalEulerAngles(Vector3(0));
    }
    if (AnimatorUpdate* g = ghost()) {
        g->init();
        if (engine::Animator* a = g->animator.get()) a->setEnabled(false);
        g->transform().setLocalEulerAngles(Vector3(0));
        g->gameObject().setActive(false);
    }
    updateUI();
}

void JivorinMain::loadSong() {
    Transform* parent = world ? world->find("level_parent") : nullptr;
    // Cleared first, so that song() is null if no level can be built.
    _song = engine::Ref<DanceSong>();
    if (parent) {
        Utils::DestroyAllChildren(parent, true);
        if (GameObject* level = engine::instantiate(loop::levelResource("jivorin", _level, levelCount), parent)) {
            level->setName("level");
            _song = engine::Ref<DanceSong>(level->getComponent<DanceSong>());
        }
    }
    if (DanceSong* s = _song.get()) {
        const std::string why = s->problem();
        if (why.empty()) {
            _timePoins = s->timePoints;
            _rotation = s->rotations;
        } else {
            engine::Log::warning("jivorin: the song of level " + std::to_string(_level) + " " + why +
                                 "; the default moves are danced");
        }
        _music = s->music;
    }
    // A clip that fails to load counts as length 0, which danceSpeed turns into the normal rate.
    auto clip = engine::AudioClip::load(_music);
    _speed = danceSpeed(clip ? clip->length() : 0.0f);
}

float JivorinMain::setRandomPose() {
    // Moves count from 1 but the tables from 0, so anything outside 1 to 7 must stop here, before
    // the index is formed.
    if (_currState < 1 || _currState > kMoves || _timePoins.size() < kMoves || _rotation.size() < kMoves) return -1;
    const auto k = static_cast<std::size_t>(_currState - 1);
    if (AnimatorUpdate* g = ghost()) {
        g->init();
        if (engine::Animator* a = g->animator.get()) {
            a->setEnabled(true);
            // The animator is enabled just for this jump, then disabled to hold the frame. Seconds
            // become a fraction of the 2 s clip: 1.5 gives 0.75.
            g->setToFrame(std::to_string(_currState), _timePoins[k] * 0.5f);
            a->setEnabled(false);
        }
        g->transform().setLocalEulerAngles(Vector3(0, _rotation[k], 0));
    }
    if (AnimatorUpdate* d = dancer()) d->transform().setLocalEulerAngles(Vector3(0, _rotation[k], 0));
    return _timePoins[k];
}

void JivorinMain::createMeshEffect() {
    AnimatorUpdate* g = ghost();
    if (!g || !world) return;
    GameObject* fx = engine::instantiate("jivorin/prefabs/mesh_effect", world.get());
    if (!fx) return;
    // The effect must be placed before the bake, which reads its matrix.
    fx->transform().setPosition(Vector3(0, 0.45f, 0));
    // Baked in the effect's own frame, so the copy starts where the ghost stands and grows from there.
    engine::BakedMesh baked = engine::bakeMeshes(g->transform(), fx->transform().worldToLocalMatrix(), true);
    if (auto* filter = fx->getComponent<engine::MeshFilter>()) filter->setMesh(std::move(baked.mesh));
    Utils::ScaleTo(fx, kEffectTime, Vector3(kEffectScale));
    // The copy's mesh belongs to the effect alone and goes with it.
    engine::destroy(fx, kEffectTime);
}

void JivorinMain::showPose() {
    // Stays -1 until the delayed call sets the pose, so a tap in between misses.
    _randomTimePoint = -1;
    _mode = WaitTap;
    if (AnimatorUpdate* g = ghost()) g->gameObject().setActive(true);
    engine::Ref<JivorinMain> me(this);
    const unsigned serial = setUpSerial();
    Utils::runDelay(
        this,
        [me, serial] {
            // A restart may come before this call. The serial then differs, and the old level's
            // pose is dropped instead of being set on the new one.
            if (me && me->setUpSerial() == serial && me->_mode == WaitTap) me->_randomTimePoint = me->setRandomPose();
        },
        0);
    Utils::playAudio(_music, true);
}

void JivorinMain::tap() {
    const float now = dancerTime();
    engine::Log::info("currTimePoint:" + number(now) + "; _randomTimePoint:" + number(_randomTimePoint));
    if (!isHit(_randomTimePoint, now)) return;
    _mode = ShowPose;
    // Baked while the ghost is still active and holds the pose that was hit.
    createMeshEffect();
    // The rest of the move in real time: a hit at 1.5 with speed 1.25 waits 0.5 / 1.25 = 0.4 s
    // before the next pose shows.
    _waitTime = (kMoveLength - now) / _speed;
    if (AnimatorUpdate* g = ghost()) g->gameObject().setActive(false);
    _currState += 1;
    AnimatorUpdate* d = dancer();
    if (_currState > kMoves) {
        // A win does not wait for the move to end, though the dancer still finishes it before the
        // final pose.
        _waitTime = 0;
        _mode = Won;
        if (d) {
            d->setState(kFinalPose);
            d->transform().setLocalEulerAngles(Vector3(0));
        }
        if (GameObject* canvas = Utils::getCanvasObject())
            if (auto* source = canvas->getComponent<engine::AudioSource>()) source->stop();
        Utils::playAudio("audio/cheer_1");
    } else if (d) {
        // Requested at once, but the dancer changes only when its current loop ends, which is when
        // _waitTime runs out too.
        d->setState(_currState);
    }
}

// Returns true for the modes handled here and false for the rest, Won among them.
bool JivorinMain::onState(int mode) {
    switch (mode) {
        case Playing:
            if (pressedOffUi()) {
                _mode = ShowPose;
                if (AnimatorUpdate* d = dancer()) d->setState(_currState);
            }
            return true;
        case ShowPose: showPose(); return true;
        case WaitTap:
            if (pressedOffUi()) tap();
            return true;
        default: return false;
    }
}

bool JivorinMain::onButton(const std::string& name, GameObject&) {
    if (name != "btn_test") return false;
    engine::Animator* a = dancerAnimator();
    // Unlike dancerTime, this is the raw fraction, which passes 1 once the move has looped.
    const float t = a ? a->getCurrentAnimatorStateInfo(0).normalizedTime : 0;
    engine::Log::info("current time:" + number(t));
    return true;
}

void registerJivorinMainTypes() {
    // _currState, _randomTimePoint and _speed are not registered, as each set-up computes them
    // anew.
    auto t = engine::registerType<JivorinMain>("jivorin.JivorinMain")
                 .field("world", &JivorinMain::world)
                 .field("levelLabel", &JivorinMain::levelLabel)
                 .field("followCamera", &JivorinMain::followCamera)
                 .field("levelCount", &JivorinMain::levelCount)
                 .field("animatorUpdates", &JivorinMain::animatorUpdates)
                 .field("_timePoins", &JivorinMain::_timePoins)
                 .field("_rotation", &JivorinMain::_rotation);
    JivorinMain::registerLoop(t);
}

}  // namespace jivorin
