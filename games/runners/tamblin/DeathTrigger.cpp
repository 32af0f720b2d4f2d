/*
 * Funnels solid contacts and trigger overlaps into one step, kill, which switches a robot to mode
 * 1.
 */
#include "games/runners/tamblin/DeathTrigger.h"

#include "games/runners/tamblin/RobotEnemy.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

using namespace engine;

namespace tamblin {

void DeathTrigger::kill(Collider* other) {
    if (!other) return;
    // Looks on the collider's own object and not its parents, so a shape on a child of the robot
    // has no effect.
    if (auto* robot = other->gameObject().getComponent<RobotEnemy>()) robot->setMode(1);
}

void DeathTrigger::onCollisionEnter(const Collision& collision) { kill(collision.collider); }
void DeathTrigger::onTriggerEnter(Collider& other) { kill(&other); }

void registerDeathTriggerTypes() { engine::registerType<DeathTrigger>("tamblin.DeathTrigger"); }

}  // namespace tamblin
