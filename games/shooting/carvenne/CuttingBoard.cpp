/*
 * Keeps the board's knives purely as child transforms, with no separate list. Landing makes a
 * knife a child and throwing moves it to the board's parent, so knives() reflects the hierarchy at
 * the moment of the call.
 */
#include "games/shooting/carvenne/CuttingBoard.h"

#include "games/shooting/carvenne/Knife.h"
#include "platform/core/GameObject.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

using engine::Ref;
using engine::Transform;

namespace carvenne {

std::vector<Knife*> CuttingBoard::knives() const {
    std::vector<Knife*> out;
    // Only direct children are looked at, and a dead knife that is still a child is left out.
    for (Transform* child : transform().children())
        if (Knife* k = child->gameObject().getComponent<Knife>(); k && !k->isDead) out.push_back(k);
    return out;
}

void CuttingBoard::flyAllKnifes(const engine::Vector3& velocity) {
    // With its collider on, the board could catch the departing knives again through
    // onCollisionEnter.
    if (auto* collider = getComponent<engine::Collider>()) collider->setEnabled(false);
    Transform* parent = transform().parent();
    // Reparenting changes the child list: walk a copy, and only the knives in it.
    std::vector<Ref<Knife>> snapshot;
    for (Knife* k : knives()) snapshot.emplace_back(k);
    for (const Ref<Knife>& k : snapshot) {
        if (!k) continue;
        k->transform().setParent(parent, true);
        k->flyToward(velocity);
    }
}

void CuttingBoard::onCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || collision.gameObject->layer() != engine::LayerMask::nameToLayer("rocket")) return;
    Knife* knife = collision.gameObject->getComponentInParent<Knife>();
    if (!knife || knife->isDead) return;
    // For a board at y = 2, a knife at 3 sticks and one at 2.9 is ignored and keeps its motion.
    if (knife->transform().position().y < transform().position().y + kStickHeight) return;
    knife->still();
    knife->transform().setParent(&transform(), true);
}

void registerCuttingBoardTypes() {
    engine::registerType<CuttingBoard>("CuttingBoard");
}

}  // namespace carvenne
