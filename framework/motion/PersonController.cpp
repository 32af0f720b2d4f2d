/*
 * Turns pointer drags into a rigid body's velocity and facing. A press stores an anchor in canvas
 * units, and each physics step measures the drag from it and hands it to the handler of the
 * current mode, which writes the velocity kept between steps and then the body. Each step first
 * projects the body onto the spline, if there is one, and the runner modes take their direction,
 * height and sideways limit from that sample. Press and release are also handled once per frame,
 * so a release changes the stored velocity and the body follows at the next step.
 */
#include "framework/motion/PersonController.h"

#include <algorithm>

#include "framework/helpers/Utils.h"
#include "framework/motion/Projectile.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace {

// Speed per canvas unit of drag: at a sensitivity of 1, a 40-unit drag asks for 1 unit per second.
constexpr float kFreeDragFactor = 0.025f;
constexpr float kSideDragFactor = 0.03f;
constexpr float kMaxYaw = 60.0f;
// Share of the way covered per physics step, not per second, so the turn depends on the step rate.
constexpr float kTurnRate = 0.01f;
constexpr float kHeightGain = 10.0f;

Vector3 flat(const Vector3& v) { return {v.x, 0, v.z}; }

// Turns the body to face `f`; a zero direction leaves the facing as it is.
void face(RigidBody& body, const Vector3& f) {
    // A zero vector defines no look rotation. The limit is on the squared length, so it
    // corresponds to a length of 1e-6.
    if (math::sqrMagnitude(f) < 1e-12f) return;
    body.setRotation(math::lookRotation(f));
}

}  // namespace

// The control mode in files: its name, or its value from -1 (UNKNOWN) to 3.
template <>
struct engine::FieldCodec<PersonController::CONTROL_MODE> {
    using M = PersonController::CONTROL_MODE;
    static void read(const nlohmann::json& j, M& v, LoadContext& ctx) {
        static const char* const kNames[] = {"UNKNOWN", "THIRD_PERSON_MODE", "SLIDE_FOR_DIRECTION_MODE",
                                             "SLIDE_FOR_LEFTRIGHT_MODE", "SLIDE_FOR_LEFTRIGHT_FLY_MODE"};
        if (j.is_number_integer()) {
            const auto x = j.get<long long>();
            // An integer outside the range falls through to the failure below and leaves v
            // untouched.
            if (x >= -1 && x <= 3) return void(v = static_cast<M>(x));
        } else if (j.is_string()) {
            // The names start at UNKNOWN, whose value is -1, so index 2 gives mode 1. Names and
            // enumerators must stay in the same order.
            for (int i = 0; i < 5; ++i)
                if (j.get<std::string>() == kNames[i]) return void(v = static_cast<M>(i - 1));
        }
        ctx.fail("a control mode (-1 to 3 or its name), got " + describe(j));
    }
    static void copy(const M& s, M& d, CloneContext&) { d = s; }
};

Vector3 PersonController::canvasPointer() {
    Canvas* canvas = Utils::getCanvas();
    RectTransform* rect = canvas ? canvas->getComponent<RectTransform>() : nullptr;
    Vector3 screen = Input::mousePosition();
    Vector2 local = Utils::ScreenPtToRectPoint({screen.x, screen.y}, rect);
    return {local.x, local.y, 0};
}

void PersonController::awake() {
    _rigidbody = getComponent<RigidBody>();
    // Taken once, here: it is the run direction when there is no spline sample, and later turns of
    // the object don't change it.
    _direction = transform().forward();
    _velocity = math::zero;
}

void PersonController::update() {
    if (!enabledInteraction) return;
    if (Input::getMouseButtonDown(0)) onBeginTouchDown();
    if (Input::getMouseButtonUp(0)) onEndTouchDown();
}

void PersonController::onBeginTouchDown() { _downPoint = canvasPointer(); }

// Matters to the free and steering modes, which reuse the stored velocity while nothing is held.
// The runner modes rebuild it every step, so a release ends the sideways slide but not the run.
void PersonController::onEndTouchDown() {
    if (!alwaysRun) _velocity = math::zero;
}

// Leaves enabledInteraction as it is, so a runner mode picks up speed again at its next step.
void PersonController::stopMove() {
    _velocity = math::zero;
    if (RigidBody* body = _rigidbody.get()) body->setVelocity(math::zero);
}

void PersonController::changeTarget(RigidBody* body) {
    _rigidbody = body ? body : getComponent<RigidBody>();
    // Without a new anchor, a drag still being held would carry its full length over to the new
    // body.
    onBeginTouchDown();
}

void PersonController::setSpline(Spline* s) {
    spline = s;
    _sample.reset();
    RigidBody* body = _rigidbody.get();
    // Clearing the spline, or having no body, keeps the last percent and projector placement.
    if (!s || !body) return;
    _sample = s->project(body->position());
    if (!_sample) return;
    currentSplinePercent = _sample->percent;
    if (Transform* projector = pathProjector.get()) {
        projector->setPosition(body->position());
        projector->setForward(_sample->forward);
    }
    body->movePosition(_sample->position);
}

void PersonController::fixedUpdate() {
    RigidBody* body = _rigidbody.get();
    // Dropped first, so a removed spline or a failed projection can't leave the handlers with the
    // previous step's sample.
    _sample.reset();
    if (Spline* s = spline.get(); s && body) {
        _sample = s->project(body->position());
        if (_sample) {
            currentSplinePercent = _sample->percent;
            if (Transform* projector = pathProjector.get()) {
                projector->setPosition(body->position());
                projector->setForward(_sample->forward);
            }
        }
    }
    // Comes after the projection, so the percent and the projector follow the body even while
    // input is off.
    if (!enabledInteraction || !body) return;

    const bool held = Input::getMouseButton(0);
    // Fixed steps run before update() in a frame, so a press of this frame is anchored here first;
    // otherwise its first step would measure the drag from the previous press.
    if (held && Input::getMouseButtonDown(0)) onBeginTouchDown();
    const Vector3 d = held ? canvasPointer() - _downPoint : math::zero;

    switch (control_mode) {
        case CONTROL_MODE::THIRD_PERSON_MODE: runFree(held, d); break;
        case CONTROL_MODE::SLIDE_FOR_DIRECTION_MODE: steer(held, d); break;
        case CONTROL_MODE::SLIDE_FOR_LEFTRIGHT_MODE: runAlongSpline(held, d, false); break;
        case CONTROL_MODE::SLIDE_FOR_LEFTRIGHT_FLY_MODE: runAlongSpline(held, d, true); break;
        default: break;
    }
}

void PersonController::runFree(bool held, const Vector3& d) {
    if (held) {
        // Screen up becomes world +z. With sensitivity 1 and speed 1, a drag of (12, 16) gives 0.5
        // units per second when dragDistanceEnabled is on, and the full 1 when it is off.
        Vector3 v = Vector3(d.x, 0, d.y) * dragSensitivity * kFreeDragFactor;
        _velocity = dragDistanceEnabled ? math::clampMagnitude(v, speed) : math::normalized(v) * speed;
    }
    closeFreeStep();
}

void PersonController::steer(bool held, const Vector3& d) {
    RigidBody& body = *_rigidbody;
    if (held) {
        // One canvas unit is one degree, and the yaw is absolute, not added to the current facing:
        // a drag of 30 faces 30 degrees from world forward, and 90 is cut to 60.
        const float yaw = math::clamp(d.x, -kMaxYaw, kMaxYaw);
        body.setRotation(math::euler(0, yaw, 0));
        _velocity = body.rotation() * math::forward * speed;
    }
    closeFreeStep();
}

// Shared end of the free and steering steps. The vertical speed comes from the body, so gravity
// and jumps survive the overwrite, while a zero horizontal velocity stops the slide and keeps the
// facing.
void PersonController::closeFreeStep() {
    RigidBody& body = *_rigidbody;
    face(body, flat(_velocity));
    _velocity.y = body.velocity().y;
    body.setVelocity(_velocity);
}

void PersonController::runAlongSpline(bool held, const Vector3& d, bool fly) {
    // Flying holds the spline's height, so it needs one.
    if (fly && !_sample) return;
    RigidBody& body = *_rigidbody;
    const Vector3 dir = _sample ? math::normalized(_sample->forward) : _direction;
    // The run needs no press; holding only adds the sideways part.
    _velocity = dir * speed;
    const bool faceFreely = !fly && freeFaceDirection;

    if (held) {
        Vector3 side;
        if (fly) {
            face(body, flat(dir));
            side = body.rotation() * math::right;
        } else {
            // For a path along +z this yields +x. Flattening and normalizing keep the sideways
            // speed the same on slopes.
            side = math::normalized(glm::cross(flat(dir), math::down));
        }
        // The slide is a speed set by the distance from the anchor, so a pointer held still off
        // the anchor keeps sliding: 50 units at leftRightSpeed 1 give 1.5 units per second.
        _velocity = dir * speed + side * d.x * leftRightSpeed * kSideDragFactor;
        if (!faceFreely) {
            face(body, flat(dir));
            if (faceMoveDirection) face(body, math::normalized(flat(_velocity)));
        }
    } else if (!faceFreely) {
        // Eases back to the path after a slide. The velocity isn't normalized, so faster runs turn
        // faster: from facing +z, a velocity of 5 along +x gives (0.05, 0, 0.99), nearly 3 degrees
        // in one step.
        if (faceMoveDirection) face(body, math::lerp(body.rotation() * math::forward, flat(_velocity), kTurnRate));
        else face(body, flat(dir));
    }

    const Vector3 position = body.position();
    if (fly) {
        // Adds a correction to the path's own climb: 0.2 units below the spline adds 2 units per
        // second upward.
        _velocity.y += (_sample->position.y - transform().position().y) * kHeightGain;
    } else {
        _velocity.y = body.velocity().y;
    }
    body.setVelocity(_velocity);

    if (!_sample || !constrainToSpline) return;
    const float limit = std::max(0.0f, moveDistanceLimit);
    const Vector3 off = flat(position - _sample->position);
    // Also covers a zero offset under a zero limit, so the normalization below gets a vector with
    // length.
    if (math::magnitude(off) <= limit) return;
    Vector3 target = _sample->position + math::normalized(off) * limit;
    // On the ground only the horizontal offset is pulled in, leaving jumps and falls alone; flying
    // takes the spline's height as well.
    if (!fly) target.y = position.y;
    body.movePosition(target);
}

void registerPersonControllerTypes() {
    // The strings are the keys used in files, so renaming one cuts off stored values. The
    // control_mode field needs the codec above to be declared before this point.
    registerType<PersonController>("PersonController")
        .field("control_mode", &PersonController::control_mode)
        .field("enabledInteraction", &PersonController::enabledInteraction)
        .field("speed", &PersonController::speed)
        .field("leftRightSpeed", &PersonController::leftRightSpeed)
        .field("dragSensitivity", &PersonController::dragSensitivity)
        .field("alwaysRun", &PersonController::alwaysRun)
        .field("dragDistanceEnabled", &PersonController::dragDistanceEnabled)
        .field("constrainToSpline", &PersonController::constrainToSpline)
        .field("spline", &PersonController::spline)
        .field("pathProjector", &PersonController::pathProjector)
        .field("moveDistanceLimit", &PersonController::moveDistanceLimit)
        .field("currentSplinePercent", &PersonController::currentSplinePercent)
        .field("faceMoveDirection", &PersonController::faceMoveDirection)
        .field("freeFaceDirection", &PersonController::freeFaceDirection)
        .method("stopMove", &PersonController::stopMove)
        .method("onBeginTouchDown", &PersonController::onBeginTouchDown)
        .method("onEndTouchDown", &PersonController::onEndTouchDown);
}

