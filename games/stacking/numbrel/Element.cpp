/*
 * Shows a block's number and colour and joins equal blocks that stay in contact. A contact reaches
 * onCollisionStay, which turns away unequal, already merged or dying blocks and passes the pair to
 * mergeElement. That doubles one block, destroys the other and hands both to the callback, through
 * which the board's owner updates its list.
 */
#include "games/stacking/numbrel/Element.h"

#include <string>

#include "games/stacking/numbrel/Board.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collision.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Text.h"

namespace numbrel {

int Element::getMultiCount(std::int64_t n) { return halvingCount(n); }

void Element::updateUI() {
    if (title) title->text = std::to_string(number);
}

void Element::updateColor() {
    auto* renderer = getComponent<engine::Renderer>();
    if (!renderer) return;
    if (auto m = engine::Material::load("materials/colors/" + std::to_string(colorIndex(number))))
        renderer->setSharedMaterial(std::move(m));
}

void Element::mergeElement(Element& e1, Element& e2) {
    float y1 = e1.transform().position().y;
    float y2 = e2.transform().position().y;
    Element& removed = y1 < y2 ? e1 : e2;
    Element& survivor = y1 < y2 ? e2 : e1;
    // With both flags up, neither block can merge again through a contact until update clears
    // them, even when the other one reports the same contact.
    e1.merged = true;
    e2.merged = true;
    engine::destroy(&removed.gameObject());
    survivor.number = doubled(survivor.number);
    survivor.updateUI();
    // The callback comes after the doubling, so it sees the new number: two 8s report a survivor
    // of 16.
    if (survivor._callback) survivor._callback(survivor, removed);
    survivor.updateColor();
}

void Element::start() {
    updateColor();
    updateUI();
}

void Element::onCollisionStay(const engine::Collision& collision) {
    if (merged || !collision.gameObject) return;
    Element* other = collision.gameObject->getComponent<Element>();
    if (!other || other == this || other->merged || other->number != number) return;
    if (other->gameObject().destroying() || gameObject().destroying()) return;
    mergeElement(*other, *this);
}

void registerElementTypes() {
    engine::registerType<Element>("Element")
        .field("number", &Element::number)
        .field("title", &Element::title)
        .field("merged", &Element::merged)
        .method("updateUI", &Element::updateUI)
        .method("updateColor", &Element::updateColor);
}

}  // namespace numbrel
