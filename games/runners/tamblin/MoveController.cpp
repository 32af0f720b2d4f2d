/*
 * Turns a finger drag into the hero's walking velocity and facing. While the button is held,
 * update measures the drag from the stored press point, velocityForDrag brings it into the world,
 * and the rules cap it before it goes to the rigid body that start looked up.
 */
#include "games/runners/tamblin/MoveController.h"

#include "framework/helpers/Utils.h"
#include "games/runners/tamblin/TamblinRules.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

using namespace engine;

namespace tamblin {

namespace {
Vector3 canvasPoint() {
    Canvas* canvas = Utils::getCanvas();
    RectTransform* rect = canvas ? canvas->getComponent<RectTransform>() : nullptr;
    Vector3 m = Input::mousePosition();
    return Vector3(Utils::ScreenPtToRectPoint(Vector2(m.x, m.y), rect, nullptr), 0);
}
}  // namespace

void MoveController::start() { _rigidbody = getComponent<RigidBody>(); }

Vector3 MoveController::velocityForDrag(const Vector2& drag) const {
    Vector3 v = Vector3(drag.x, 0, drag.y) * rules::kDragFactor;
    // Subtracting the position keeps only the transform's rotation and scale, so the place where
    // it stands adds nothing to the velocity.
    if (Transform* align = alignTransform.get()) v = align->transformPoint(v) - align->position();
    return v;
}

void MoveController::update() {
    if (!enabledInteraction) return;
    if (Input::getMouseButtonDown(0)) _downPoint = canvasPoint();
    if (Input::getMouseButtonUp(0)) _direction = Vector3(0);
    if (Input::getMouseButton(0)) {
        const Vector3 d = canvasPoint() - _downPoint;
        Vector3 v = velocityForDrag(Vector2(d.x, d.y));
        const Vector3 dir = rules::unitOrZero(v);
        // A press without a drag has no heading: the hero keeps facing where it did.
        if (dir != Vector3(0)) transform().lookAt(transform().position() + dir);
        // With an unscaled transform a drag of 60 units gives 3 units per second; one of 200 would
        // give 10 and is cut to 5.
        _direction = rules::dragVelocity(v);
    }
    RigidBody* body = _rigidbody.get();
    if (!body || body->isKinematic) return;
    // The body's own vertical speed is copied in first; otherwise this write would cancel falling
    // every frame.
    _direction.y = body->velocity().y;
    body->setVelocity(_direction);
}

void registerMoveControllerTypes() {
    engine::registerType<MoveController>("tamblin.MoveController")
        .field("enabledInteraction", &MoveController::enabledInteraction)
        .field("alignTransform", &MoveController::alignTransform);
}

}  // namespace tamblin
