/*
 * Swaps a placeholder for an enemy runner at the same position and rotation as soon as it awakes,
 * then destroys the placeholder, even when no runner could be created.
 */
#include "games/runners/kelvorrun/OneEnemyCreator.h"

#include "games/runners/kelvorrun/KelvorRunner.h"
#include "platform/assets/Resources.h"
#include "platform/core/Random.h"
#include "platform/core/TypeRegistry.h"

using namespace engine;

namespace kelvorrun {

void OneEnemyCreator::awake() {
    GameObject* enemy = instantiate("kelvorrun/prefabs/runner", transform().parent());
    if (enemy) {
        enemy->setName("enemy");
        if (auto* runner = enemy->getComponent<KelvorRunner>()) {
            // Both values must be in place before the runner's start, which lowers an enemy's
            // lance and builds its poles.
            runner->isEnemy = true;
            runner->poleCount = Random::range(5, maxPoleCount);
        }
        enemy->transform().setPosition(transform().position());
        enemy->transform().setRotation(transform().rotation());
    }
    engine::destroy(&gameObject());
}

void registerOneEnemyCreatorTypes() {
    engine::registerType<OneEnemyCreator>("OneEnemyCreator").field("maxPoleCount", &OneEnemyCreator::maxPoleCount);
}

}  // namespace kelvorrun
