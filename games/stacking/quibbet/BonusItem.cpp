/*
 * Derives a ladder step's material and label from its index, and exposes its fields and animation
 * trigger by name.
 */
#include "games/stacking/quibbet/BonusItem.h"

#include <string>

#include "framework/ui/Actions.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/packages/RichTextMesh.h"
#include "platform/render/Renderer.h"

namespace quibbet {

void BonusItem::init() {
    // start also calls init, so an earlier call wins and later changes to index or materials have
    // no effect.
    if (_initialized) return;
    _initialized = true;
    if (!materials.empty()) {
        const int n = static_cast<int>(materials.size());
        // The second modulo keeps negative indices in range: with 3 materials, index 4 gives 1,
        // and -1 gives -1 + 3 = 2.
        const int i = ((index % n) + n) % n;
        if (auto* r = getComponent<engine::Renderer>()) r->setSharedMaterial(materials[static_cast<std::size_t>(i)]);
    }
    if (engine::Transform* title = transform().find("title"))
        if (auto* label = title->gameObject().getComponent<engine::RichTextMesh>())
            label->setText(std::to_string(index + 1) + "X");
}

void BonusItem::showAnimation() {
    if (auto* tween = getComponent<Actions>()) tween->reverseLoopAnimation();
}

void registerBonusItemTypes() {
    engine::registerType<BonusItem>("quibbet.BonusItem")
        .field("index", &BonusItem::index)
        .field("materials", &BonusItem::materials)
        .field("_initialized", &BonusItem::_initialized)
        .method("showAnimation", &BonusItem::showAnimation);
}

}  // namespace quibbet
