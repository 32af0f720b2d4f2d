/*
 * Switches off the point's MeshRenderer at start, if it has one, leaving the object itself active,
 * and registers treeIndex as a field.
 */
#include "games/growth/procedural/TreeRandomPoint.h"

#include "platform/core/TypeRegistry.h"
#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"

namespace procedural {

void TreeRandomPoint::start() {
    if (auto* r = getComponent<engine::MeshRenderer>()) r->setEnabled(false);
}

void registerTreeRandomPointTypes() {
    engine::registerType<TreeRandomPoint>("TreeRandomPoint").field("treeIndex", &TreeRandomPoint::treeIndex);
}

}  // namespace procedural
