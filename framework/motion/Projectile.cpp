/*
 * Lets the player aim a launch velocity by dragging and previews its arc with a row of dots. The
 * dots are made or collected once at start, and every aiming frame recomputes the velocity from
 * the values saved at the press and lays the dots out again. Velocity and dots live in the
 * object's local space, so turning the object swings the whole arc, which is how a heading drag
 * shows.
 */
#include "framework/motion/Projectile.h"

#include <memory>

#include "framework/helpers/Utils.h"
#include "framework/motion/PersonController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/packages/Trajectory.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace {

// 60 canvas units of drag change the speed by 1 unit per second.
constexpr float kDragFactor = 0.05f / 3.0f;
constexpr float kCanvasUnitsPerDegree = 6.0f;

}  // namespace

void Projectile::start() {
    // Must be read before the first update, which writes these angles back when
    // angleFixedWithWorld is on and would otherwise reset the object's rotation to zero.
    _eulerAnglues = transform().eulerAngles();
    createBalls();
    drawBalls();
}

void Projectile::createBalls() {
    _balls.clear();
    if (ballType == enBallType::BT_CUSTOM) {
        // Child order is flight order, and the first child becomes the hidden dot at the launch
        // point.
        for (Transform* child : transform().children()) _balls.emplace_back(&child->gameObject());
        return;
    }
    if (ballType != enBallType::BT_BALL) return;
    Scene* scene = gameObject().scene();
    if (!scene) return;
    // One material serves all the dots, so a colour change on it shows on the whole row.
    auto material = std::make_shared<Material>();
    material->setColor(color);
    for (int i = 0; i < ballCount; ++i) {
        GameObject* dot = scene->createObject("ball_" + std::to_string(i), &transform());
        dot->addComponent<MeshFilter>()->sharedMesh = Mesh::primitive(PrimitiveType::Cube);
        dot->addComponent<MeshRenderer>()->setSharedMaterial(material);
        _balls.emplace_back(dot);
    }
}

Vector3 Projectile::getCurrentVelocity() const { return transform().transformVector(_currentVelocity); }

void Projectile::setBallsVisibled(bool visibled) {
    for (auto& ball : _balls)
        if (GameObject* g = ball.get()) g->setActive(visibled);
}

void Projectile::drawBalls() {
    const Vector3 gravity{0, Physics::gravity().y, 0};
    const int n = static_cast<int>(_balls.size());
    // Dots that only show while pressed stay hidden when laid out between presses.
    const bool showing = !touchShowReleaseHide || _mouseDown;
    GameObject* previous = nullptr;
    for (int i = 0; i < n; ++i) {
        GameObject* dot = _balls[static_cast<std::size_t>(i)].get();
        // A lost dot is skipped but its index still counts, so the others keep their flight times.
        if (!dot) continue;
        // Dot 0 sits on the launch point and stays hidden; it is still placed, because dot 1 takes
        // its direction from it.
        dot->setActive(i > 0 && showing);
        Transform& t = dot->transform();
        // With velocity (0, 5, 5), an interval of 0.1 and a gravity of -10, dot 2 is at 0.2 s and
        // lands on (0, 0.8, 1).
        t.setLocalPosition(Trajectory::positionAt(math::zero, _currentVelocity, gravity, timeInterval * static_cast<float>(i)));
        if (ballType == enBallType::BT_BALL) {
            // Dots shrink along the arc: of 10, dot 5 gets 0.3 and the last 0.14, times ballScale.
            // Custom dots keep their own scale.
            const float s = ballScale * math::lerp(0.5f, 0.1f, static_cast<float>(i) / static_cast<float>(n));
            t.setLocalScale(Vector3(s));
        }
        if (previous) {
            // Measured in world space, as the forward direction is. Coinciding dots, as with a
            // zero interval, keep their rotation.
            const Vector3 step = t.position() - previous->transform().position();
            if (math::sqrMagnitude(step) > 1e-12f) t.setForward(step);
        }
        previous = dot;
    }
}

void Projectile::update() {
    if (interaction && Input::getMouseButtonDown(0) && !Utils::isPointerOverUI()) {
        _touchDownPosition = PersonController::canvasPointer();
        // Velocity and angles are saved so that each frame applies the whole drag to them; adding
        // to the current values would pile the drag up frame after frame.
        _downVolocity = _currentVelocity;
        _downAngles = transform().eulerAngles();
        _mouseDown = true;
        if (touchShowReleaseHide) setBallsVisibled(true);
    }
    if (interaction && Input::getMouseButtonUp(0)) {
        _mouseDown = false;
        if (touchShowReleaseHide) setBallsVisibled(false);
    }
    // The flag keeps a press that began over the UI from aiming once the pointer leaves it.
    if (interaction && _mouseDown && Input::getMouseButton(0)) {
        const Vector3 d = PersonController::canvasPointer() - _touchDownPosition;
        bool aimed = true;
        Vector3 v = _currentVelocity;
        if (mode == enProjectileMode::PM_XZ_AND_SPEED) {
            // Changes the length along the current direction: from (0, 5, 5), length 7.07, 60
            // units up give 8.07. A sideways drag of 90 turns the heading by 15 degrees.
            v = _downVolocity + math::normalized(_currentVelocity) * d.y * kDragFactor;
            _eulerAnglues = _downAngles + Vector3(0, d.x / kCanvasUnitsPerDegree, 0);
        } else if (mode == enProjectileMode::PM_Y) {
            v = _downVolocity + Vector3(0, d.x * kDragFactor, 0);
        } else {
            aimed = false;
        }
        if (aimed) {
            const float m = math::magnitude(v);
            // Scales the whole vector, so in PM_Y a capped speed shrinks the horizontal part too.
            // The saved press velocity is untouched, so dragging back restores it.
            if (m > maxSpeed) v = math::normalized(v) * maxSpeed;
            if (m < minSpeed) v = math::normalized(v) * minSpeed;
            _currentVelocity = v;
            drawBalls();
        }
    }
    // Runs after the aiming, so a new heading shows in the same frame, and it undoes any turn
    // inherited from a parent.
    if (angleFixedWithWorld) transform().setEulerAngles(_eulerAnglues);
}

void registerProjectileTypes() {
    // The name lists follow the enumerators' values, 0 then 1, and must change together with them.
    registerType<Projectile>("Projectile")
        .enumField("mode", &Projectile::mode, {"PM_XZ_AND_SPEED", "PM_Y"})
        .enumField("ballType", &Projectile::ballType, {"BT_BALL", "BT_CUSTOM"})
        .field("minSpeed", &Projectile::minSpeed)
        .field("maxSpeed", &Projectile::maxSpeed)
        .field("ballCount", &Projectile::ballCount)
        .field("timeInterval", &Projectile::timeInterval)
        .field("color", &Projectile::color)
        .field("ballScale", &Projectile::ballScale)
        .field("_currentVelocity", &Projectile::_currentVelocity)
        .field("touchShowReleaseHide", &Projectile::touchShowReleaseHide)
        .field("angleFixedWithWorld", &Projectile::angleFixedWithWorld)
        .field("interaction", &Projectile::interaction)
        .method("drawBalls", &Projectile::drawBalls);
}
