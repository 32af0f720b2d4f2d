/*
 * Turns numbered child pairs of an object into a tab bar. The search runs once from init, fills
 * `_infos` and hooks each button; a click then records its index, restyles the pairs through
 * updateTabs and reports to the click callback last. All styling goes through setTabState, which
 * also notifies the update callback, so both callbacks should be set before the first selection
 * they need to see.
 */
#include "framework/ui/TabController.h"

#include <string>

#include "framework/helpers/UtilsColor.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

using namespace engine;

TabController::TabController()
    : normal_color(UtilsColor::HexToColor("ffffff")), selected_color(UtilsColor::HexToColor("1f334b")) {}

void TabController::init() {
    if (_initialized) return;
    _initialized = true;
    findAllTabsAndViews();
}

void TabController::findAllTabsAndViews() {
    // Captured by the listeners in place of `this`, so a click that comes after the controller is
    // gone does nothing.
    const Ref<TabController> self(this);
    for (int i = 0; i < kMaxTabs; ++i) {
        Transform* tab = transform().find("tab_" + std::to_string(i));
        Transform* view = transform().find("view_" + std::to_string(i));
        Button* button = tab ? tab->gameObject().getComponent<Button>() : nullptr;
        // Stopping at the first gap keeps `i` equal to the pair's position in `_infos`, which the
        // listener relies on. With pairs 0, 1 and 3 present, only 0 and 1 are used.
        if (!button || !view) break;
        _infos.push_back({Ref<Button>(button), Ref<Transform>(view)});
        button->onClick.addListener([self, i](const MessageArg&) {
            TabController* c = self.get();
            if (!c) return;
            c->_currentSelected = i;
            c->updateTabs(i);
            if (c->_onItemClicked) c->_onItemClicked(*c, i);
        });
    }
}

// Leaves `_currentSelected` alone; only a click sets it.
void TabController::updateTabs(int idx) {
    // The chosen tab is cleared with the rest and then selected, so the update callback sees it
    // twice: three tabs and `idx` 1 give 0, 1, 2 unselected, then 1 selected. An `idx` out of
    // range leaves every tab unselected.
    for (int i = 0; i < static_cast<int>(_infos.size()); ++i) setTabState(i, 0, false);
    setTabState(idx, 1, true);
}

void TabController::setTabState(int i, int imageIndex, bool visibled) {
    if (i < 0 || i >= static_cast<int>(_infos.size())) return;
    Button* tab = _infos[static_cast<std::size_t>(i)].tab.get();
    Transform* view = _infos[static_cast<std::size_t>(i)].view.get();
    if (tab) {
        if (Image* image = tab->gameObject().getComponent<Image>();
            image && tab_sprites.size() == 2 && (imageIndex == 0 || imageIndex == 1))
            image->sprite = tab_sprites[static_cast<std::size_t>(imageIndex)];
        const Color& c = visibled ? selected_color : normal_color;
        if (Transform* title = tab->transform().find("title"))
            if (Text* text = title->gameObject().getComponent<Text>()) text->color = c;
        if (Transform* icon = tab->transform().find("icon"))
            if (Image* image = icon->gameObject().getComponent<Image>()) image->color = c;
    }
    if (view) view->gameObject().setActive(visibled);
    // Runs even when the button or view no longer exists, so the callback must accept null for
    // either.
    if (_onItemUpdate) _onItemUpdate(*this, tab, view, i, visibled);
}

Button* TabController::getButton(int index) const {
    if (index < 0 || index >= static_cast<int>(_infos.size())) return nullptr;
    return _infos[static_cast<std::size_t>(index)].tab.get();
}

Transform* TabController::getView(int index) const {
    if (index < 0 || index >= static_cast<int>(_infos.size())) return nullptr;
    return _infos[static_cast<std::size_t>(index)].view.get();
}

void registerTabControllerTypes() {
    registerType<TabController>("TabController")
        .field("tab_sprites", &TabController::tab_sprites)
        .field("normal_color", &TabController::normal_color)
        .field("selected_color", &TabController::selected_color);
}
