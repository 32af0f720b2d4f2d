/*
 * Shows a ball's number or sign on its label, colours it by selection and holds the label upright.
 * The label text is written only by updateUI, so code that changes number has to call it
 * afterwards.
 */
#include "games/puzzle/parvish/DivideBall.h"

#include "framework/helpers/Utils.h"
#include "games/puzzle/parvish/Chain.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Text.h"

namespace parvish {

void DivideBall::init() {
    // Both start and createBall call this; the guard makes the later call do nothing.
    if (_initialized) return;
    _initialized = true;
    ui = engine::Ref<engine::Transform>(transform().find("ui"));
    updateUI();
}

void DivideBall::updateUI() {
    engine::Transform* title = transform().find("ui/title");
    if (auto* text = title ? title->gameObject().getComponent<engine::Text>() : nullptr) text->text = getSymbal();
}

std::string DivideBall::getSymbal() const { return symbolOf(number); }

void DivideBall::setSelected(bool selected) {
    auto* renderer = getComponent<engine::Renderer>();
    if (!renderer) return;
    if (auto m = renderer->material()) m->setColor(Utils::HexToColor(selected ? "FF7800" : "0097FF"));
}

void DivideBall::update() {
    // The label is a child and would roll along with the ball, so its world rotation is reset on
    // each update.
    if (ui) ui->setRotation(engine::math::identity);
}

void registerDivideBallTypes() {
    engine::registerType<DivideBall>("DivideBall")
        .field("number", &DivideBall::number)
        .field("ui", &DivideBall::ui)
        .method("init", &DivideBall::init)
        .method("updateUI", &DivideBall::updateUI);
}

}  // namespace parvish
