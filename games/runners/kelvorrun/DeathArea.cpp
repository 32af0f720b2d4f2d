#include "games/runners/kelvorrun/DeathArea.h"

#include "framework/helpers/Utils.h"
#include "games/runners/kelvorrun/KelvorRunner.h"
#include "platform/assets/Resources.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace kelvorrun {

void DeathArea::awake() {
    Utils::DestroyAllChildren(&transform(), true);
    if (GameObject* magma = instantiate(MAGMA_TEMPLATE, &transform())) {
        // On the top face, at its own thickness whatever the area's height, so the glow stands a
        // fixed distance over the lava and the two never fight for depth.
        float sy = transform().lossyScale().y;
        magma->transform().setLocalPosition(Vector3(0, 0.5f, 0));
        magma->transform().setLocalScale(Vector3(1, sy > 1e-4f ? 1.0f / sy : 1.0f, 1));
    }
    if (auto* r = getComponent<Renderer>()) r->setEnabled(false);
}

void DeathArea::onCollisionEnter(const Collision& collision) {
    if (!collision.collider) return;
    auto* runner = collision.collider->gameObject().getComponent<KelvorRunner>();
    if (runner && !runner->isDead) runner->die();
}

void registerDeathAreaTypes() {
    engine::registerType<DeathArea>("DeathArea");
}

}  // namespace kelvorrun
