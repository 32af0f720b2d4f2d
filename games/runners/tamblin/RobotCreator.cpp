/*
 * Swaps a placed marker for robots scattered over its disc, once only, whether TamblinMain's level
 * set-up or the component's own start calls init first.
 */
#include "games/runners/tamblin/RobotCreator.h"

#include "games/runners/tamblin/RobotEnemy.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace tamblin {

void RobotCreator::init() {
    if (_initialized) return;
    _initialized = true;
    if (auto* r = getComponent<Renderer>()) r->setEnabled(false);
    createRobots();
}

void RobotCreator::createRobots() {
    if (count <= 0) return;
    const Vector3 centre = transform().position();
    const float radius = transform().localScale().x / 2;
    for (int i = 0; i < count; ++i) {
        // Made beside the marker, not below it, so its scale does not stretch them.
        GameObject* g = instantiate(RobotEnemy::kTemplate, transform().parent());
        if (!g) return;
        // An x scale of 4 gives a radius of 2; the height stays the marker's.
        Vector2 p = Random::insideUnitCircle() * radius;
        g->transform().setPosition(centre + Vector3(p.x, 0, p.y));
    }
}

void registerRobotCreatorTypes() {
    engine::registerType<RobotCreator>("tamblin.RobotCreator").field("count", &RobotCreator::count);
}

}  // namespace tamblin
