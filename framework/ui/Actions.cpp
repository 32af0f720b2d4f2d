/*
 * Drives a tween as a small state machine advanced by update. Starting a run resets the timers,
 * replaces the code callback and applies the start pose; update then spends the delay, advances
 * the pass and applies the pose for its progress. When the last counted pass ends, the finished
 * event is raised, and back-and-forth looping hangs on that event to start the opposite run.
 * Colour and alpha tweens work on controls and original colours collected once at initialisation,
 * in two lists that share their indices.
 */
#include "framework/ui/Actions.h"

#include "platform/physics/RigidBody.h"

#include <cmath>

#include "framework/helpers/UtilsScene.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Graphic.h"

using namespace engine;

namespace {
constexpr float kPi = 3.1415927f;
}

int ActionsFinishedEvent::addListener(Callback fn) {
    // An empty callback is not registered and yields 0. Other callbacks are wrapped to unpack the
    // finished component from the event's argument, and are skipped if it holds no Actions.
    if (!fn) return 0;
    return BoundEvent::addListener([fn = std::move(fn)](const MessageArg& arg) {
        if (auto* o = std::get_if<Object*>(&arg))
            if (auto* a = dynamic_cast<Actions*>(*o)) fn(*a);
    });
}

// The cast puts the argument into the Object* alternative that the wrapper in addListener looks
// for.
void ActionsFinishedEvent::invoke(Actions& finished) const { BoundEvent::invoke(static_cast<Object*>(&finished)); }

void Actions::start() { init(); }

void Actions::onEnable() {
    if (!runWhenEnable) return;
    // Every enabling restarts the tween. The loop begins without reverseLoopDelay, which applies
    // only to the start made by init.
    if (reverseLoop) reverseLoopAnimation(false);
    else runAction(false);
}

void Actions::init() {
    if (_initialized) return;
    // Set before anything is started, because runAction calls init again and would otherwise
    // recurse without end.
    _initialized = true;
    // The kind must be set before the first init: a tween switched to colour or alpha later finds
    // no collected controls.
    if (type == enType::ColorTo || type == enType::AlphaTo) collectControls();
    if (_runAfterLoad) {
        if (reverseLoop) UtilsScene::runDelay(this, [this] { reverseLoopAnimation(false); }, reverseLoopDelay);
        else runAction(false);
    }
}

void Actions::runAction(bool reverse, Callback callback) {
    // Comes first because the start pose of a colour tween needs the collected controls. A run
    // that init starts itself is then overridden by the values set below.
    init();
    _reverse = reverse;
    _tmpDuration = 0;
    _waitTime = delay;
    _repeat = repeat;
    // A run restarted before its end never calls its old callback; methods bound in the scene
    // stay.
    _action.removeAllListeners();
    if (callback) _action.addListener(std::move(callback));
    // Shows the start pose before the delay has passed. With repeat 0 this is all that happens, as
    // update then returns early and the callback never fires.
    updateProperties(0);
}

void Actions::reverseLoopAnimation(bool reverse) {
    runAction(reverse, [this, reverse](Actions&) {
        // Restarting through a delayed call keeps runAction, which clears the listeners, from
        // running inside the listener being called. The direction flips only when a run finishes,
        // so an endless repeat keeps going one way.
        UtilsScene::runDelay(this, [this, reverse] { reverseLoopAnimation(!reverse); }, 0, true);
    });
}

void Actions::runAllSiblingActions(bool reverse, Callback callback, float delaySeconds) {
    std::vector<Actions*> all = gameObject().getComponents<Actions>();
    Actions* longest = nullptr;
    for (Actions* a : all)
        if (!longest || a->duration > longest->duration) longest = a;
    for (Actions* a : all) {
        // Overwrites the component's own delay, so the new value also holds for later runs.
        a->delay = delaySeconds;
        a->runAction(reverse, a == longest ? callback : nullptr);
    }
}

void Actions::runAllSiblingActionsNoDelay(bool reverse, Callback callback) {
    std::vector<Actions*> all = gameObject().getComponents<Actions>();
    Actions* last = nullptr;
    for (Actions* a : all)
        if (!last || a->duration + a->delay > last->duration + last->delay) last = a;
    for (Actions* a : all) a->runAction(reverse, a == last ? callback : nullptr);
}

void Actions::update() {
    // The body is looked up at the first update, so a start pose applied earlier goes through the
    // transform even with useRigidBody set.
    if (_firstFlag) {
        _firstFlag = false;
        _rigidbody = engine::Ref<engine::RigidBody>(getComponent<engine::RigidBody>());
    }
    // Zero passes left is also the resting state after a finished run.
    if (_repeat == 0 || type == enType::Unknown) return;
    float dt = useRealTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (_waitTime > 0) {
        _waitTime -= dt;
        // Time left over from the delay is dropped and movement begins in the next frame: a wait
        // of 0.1 with a step of 0.16 ends at 0 and applies no pose yet.
        if (!(_waitTime > 0)) _waitTime = 0;
        return;
    }
    _tmpDuration += dt;
    float t;
    if (duration > 0) {
        // Capped so that the last frame lands on the end value even when the step overshoots: 0.5
        // s of a 2 s pass gives 0.25, and 2.1 s gives 1.
        t = std::min(_tmpDuration / duration, 1.0f);
    } else {
        // A pass of no length ends in the first frame in which time advances.
        if (!(_tmpDuration > 0)) return;
        t = 1;
    }
    updateProperties(t);
    if (duration > 0 && _tmpDuration < duration) return;

    // An endless run goes through its delay again and never reaches the finished event.
    if (_repeat < 0) {
        _tmpDuration = 0;
        _waitTime = delay;
        return;
    }
    // The wait is not renewed here, so later passes of a counted run follow without delay.
    --_repeat;
    _tmpDuration = 0;
    if (_repeat > 0) return;
    // Listeners may destroy this component: nothing of it is touched once they run. The event reads its
    // listeners once before calling the first; bindings run before that, so an event with bindings is copied.
    if (_callbackOnce) {
        // Moved out before the call so that a listener may start a new run: its callback lands in
        // the fresh event and is not wiped afterwards. Methods bound in the scene leave with it
        // and do not fire for later runs.
        ActionsFinishedEvent finished = std::move(_action);
        _action = ActionsFinishedEvent();
        finished.invoke(*this);
    } else if (_action.bindings.empty()) {
        _action.invoke(*this);
    } else {
        ActionsFinishedEvent finished = _action;
        finished.invoke(*this);
    }
}

void Actions::updateProperties(float t) {
    // Half a sine wave: zero at the start, full at the middle and back to about zero at the end.
    // An offset of 2 adds about 1.41 at t = 0.25 and 2 at t = 0.5.
    const Vector3 arc = sinOffset * std::sin(t * kPi);
    Transform& tr = transform();
    switch (type) {
        case enType::MoveTo: {
            // Read again at every step, so the tween follows end points that move. The stored
            // position is overwritten and serves on when the reference is empty.
            if (Transform* f = moveFrom.get()) moveFromPosition = isWorldPositon ? f->position() : f->localPosition();
            if (Transform* e = moveTo.get()) moveToPosition = isWorldPositon ? e->position() : e->localPosition();
            if (Transform* target = lookAtTarget.get()) tr.lookAt(*target);
            const Vector3& a = _reverse ? moveToPosition : moveFromPosition;
            const Vector3& b = _reverse ? moveFromPosition : moveToPosition;
            Vector3 p = math::lerp(a, b, t) + arc;
            // The physics body is used for world positions only; local moves go straight to the
            // transform.
            if (isWorldPositon && useRigidBody && _rigidbody) _rigidbody->movePosition(p);
            else if (isWorldPositon) tr.setPosition(p);
            else tr.setLocalPosition(p);
            break;
        }
        case enType::RotateTo: {
            const Vector3& a = _reverse ? rotateTo : rotateFrom;
            const Vector3& b = _reverse ? rotateFrom : rotateTo;
            // Blending the angles themselves keeps full turns: 0 to 360 passes through 180, while
            // as quaternions both ends are the same orientation. sinOffset has no part in this
            // branch.
            if (useEulerAngle) {
                Vector3 e = math::lerp(a, b, t);
                if (isWorldPositon) tr.setEulerAngles(e);
                else tr.setLocalEulerAngles(e);
                break;
            }
            Quaternion q = math::nlerp(math::euler(a), math::euler(b), t);
            if (isWorldPositon) tr.setRotation(q);
            else tr.setLocalRotation(q);
            // Added in degrees on top of the blended rotation; a zero arc skips the trip through
            // Euler angles.
            if (arc != math::zero) {
                if (isWorldPositon) tr.setEulerAngles(tr.eulerAngles() + arc);
                else tr.setLocalEulerAngles(tr.localEulerAngles() + arc);
            }
            break;
        }
        case enType::ScaleTo: {
            const Vector3& a = _reverse ? scaleTo : scaleFrom;
            const Vector3& b = _reverse ? scaleFrom : scaleTo;
            tr.setLocalScale(math::lerp(a, b, t) + arc);
            break;
        }
        case enType::ColorTo:
            // Each control fades between its own collected colour and colorTo, and colorFrom is
            // not used.
            if (useOriginalColor) {
                setChildrenColorByOriginalColor(_reverse, t);
            } else {
                const Color& a = _reverse ? colorTo : colorFrom;
                const Color& b = _reverse ? colorFrom : colorTo;
                setChildrenColor(math::lerp(a, b, t));
            }
            break;
        case enType::AlphaTo: {
            float a = _reverse ? alphaTo : alphaFrom;
            float b = _reverse ? alphaFrom : alphaTo;
            setChildrenAlpha(math::lerp(a, b, t));
            break;
        }
        case enType::Unknown:
            break;
    }
}

void Actions::setChildrenColor(const Color& c) {
    for (std::size_t i = 0; i < _colorableControls.size(); ++i) setControlColor(i, c);
}

void Actions::setChildrenColorByOriginalColor(bool reverse, float t) {
    for (std::size_t i = 0; i < _colorableControls.size() && i < _originColors.size(); ++i) {
        const Color& origin = _originColors[i];
        // Running in reverse swaps the ends, so t = 1 restores the collected colour.
        setControlColor(i, reverse ? math::lerp(colorTo, origin, t) : math::lerp(origin, colorTo, t));
    }
}

void Actions::setChildrenAlpha(float alpha) {
    for (std::size_t i = 0; i < _colorableControls.size() && i < _originColors.size(); ++i) {
        Color c = controlColor(_colorableControls[i]);
        // Scales the collected alpha, not the current one, so repeated steps do not compound: an
        // original 0.8 at factor 0.5 gives 0.4. Red, green and blue keep their current values.
        c.a = _originColors[i].a * alpha;
        setControlColor(i, c);
    }
}

void Actions::collectControls() {
    // Both lists are cleared and filled in pairs, so an index means the same control in each.
    _colorableControls.clear();
    _originColors.clear();
    auto graphics = dontAffactChildren ? gameObject().getComponents<Graphic>()
                                       : gameObject().getComponentsInChildren<Graphic>();
    // Images first, then text labels; a kind derived from them is collected but not coloured.
    for (const char* kind : {"Image", "Text"}) {
        for (Graphic* g : graphics) {
            if (!g->typeInfo() || !g->typeInfo()->is(kind)) continue;
            ColorControl c;
            c.kind = g->typeName() != kind ? ColorControl::Kind::Other
                     : std::string_view(kind) == "Image" ? ColorControl::Kind::Image
                                                         : ColorControl::Kind::Text;
            c.component = Ref<Component>(g);
            _colorableControls.push_back(c);
            _originColors.push_back(g->color);
        }
    }
    auto renderers = dontAffactChildren ? gameObject().getComponents<Renderer>()
                                        : gameObject().getComponentsInChildren<Renderer>();
    for (Renderer* r : renderers) {
        // Shared materials are changed in place, so other renderers holding the same one change
        // colour with it.
        for (auto& m : useSharedMaterial ? r->sharedMaterials : r->materials()) {
            if (!m) continue;
            ColorControl c;
            c.kind = ColorControl::Kind::Material;
            c.material = m;
            _colorableControls.push_back(c);
            _originColors.push_back(m->color());
        }
    }
}

Color Actions::controlColor(const ColorControl& control) const {
    // A material entry has no component, so it is tested first. White stands in when the graphic
    // can no longer be reached.
    if (control.material) return control.material->color();
    if (auto* g = dynamic_cast<Graphic*>(control.component.get())) return g->color;
    return Color::white();
}

void Actions::setControlColor(std::size_t i, const Color& c) {
    ColorControl& control = _colorableControls[i];
    switch (control.kind) {
        case ColorControl::Kind::Image:
        case ColorControl::Kind::Text:
            if (auto* g = dynamic_cast<Graphic*>(control.component.get())) g->color = c;
            break;
        case ColorControl::Kind::Material:
            if (control.material) control.material->setColor(c);
            break;
        // Left uncoloured, though the entry still holds its place so that indices match the
        // original colours.
        case ColorControl::Kind::Other:
            break;
    }
}

void registerActionsTypes() {
    using engine::registerType;
    // Names follow the order of the enType values, 0 to 5; keep the two in step.
    const std::vector<std::string> kActionKinds{"Unknown", "MoveTo", "RotateTo", "ScaleTo", "ColorTo", "AlphaTo"};

    // Method names are bound to the forms without arguments, so a scene event calling "runAction"
    // starts a forward run without a code callback.
    registerType<Actions>("Actions")
        .enumField("type", &Actions::type, kActionKinds)
        // A component's "type" key names its class in scene files, so files set the kind under this name.
        .enumField("actionType", &Actions::type, kActionKinds)
        .field("moveFrom", &Actions::moveFrom)
        .field("moveTo", &Actions::moveTo)
        .field("lookAtTarget", &Actions::lookAtTarget)
        .field("moveFromPosition", &Actions::moveFromPosition)
        .field("moveToPosition", &Actions::moveToPosition)
        .field("scaleFrom", &Actions::scaleFrom)
        .field("scaleTo", &Actions::scaleTo)
        .field("rotateFrom", &Actions::rotateFrom)
        .field("rotateTo", &Actions::rotateTo)
        .field("colorFrom", &Actions::colorFrom)
        .field("colorTo", &Actions::colorTo)
        .field("alphaFrom", &Actions::alphaFrom)
        .field("alphaTo", &Actions::alphaTo)
        .field("reverseLoop", &Actions::reverseLoop)
        .field("_action", &Actions::_action)
        .field("_runAfterLoad", &Actions::_runAfterLoad)
        .field("_callbackOnce", &Actions::_callbackOnce)
        .field("repeat", &Actions::repeat)
        .field("duration", &Actions::duration)
        .field("delay", &Actions::delay)
        .field("isWorldPositon", &Actions::isWorldPositon)
        .field("sinOffset", &Actions::sinOffset)
        .field("useRealTime", &Actions::useRealTime)
        .field("runWhenEnable", &Actions::runWhenEnable)
        .field("useEulerAngle", &Actions::useEulerAngle)
        .field("useOriginalColor", &Actions::useOriginalColor)
        .field("useSharedMaterial", &Actions::useSharedMaterial)
        .field("reverseLoopDelay", &Actions::reverseLoopDelay)
        .field("dontAffactChildren", &Actions::dontAffactChildren)
        .field("useRigidBody", &Actions::useRigidBody)
        .method("runAction", &Actions::runForward)
        .method("reverseLoopAnimation", &Actions::reverseLoopForward)
        .method("runAllSiblingActions", &Actions::runAllSiblingsForward);
}
