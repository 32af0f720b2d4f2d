/*
 * Swaps the drawn shape once, in awake, and does nothing on an object without a renderer.
 */
#include "games/runners/tamblin/ChamferBoxCreator.h"

#include "platform/core/TypeRegistry.h"
#include "platform/packages/PrimitiveMeshes.h"
#include "platform/render/Renderer.h"

using namespace engine;

namespace tamblin {

void ChamferBoxCreator::awake() {
    Renderer* r = getComponent<Renderer>();
    if (!r) return;
    const Vector3 s = transform().localScale();
    // The size is the local scale but the pose is in world space, so scaling on a parent is not
    // part of s.
    RoundedBox::create(s.x, s.y, s.z, transform().position(), transform().rotation(), r->sharedMaterial(),
                       transform().parent());
    r->setEnabled(false);
}

void registerChamferBoxCreatorTypes() {
    engine::registerType<ChamferBoxCreator>("tamblin.ChamferBoxCreator")
        .field("chamferBoxParent", &ChamferBoxCreator::chamferBoxParent);
}

}  // namespace tamblin
