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
        magma->transform().setLocalPosition(Vector3(0, 0.5f, 0));
        magma->transform().setLocalScale(Vector3(1));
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
