#pragma once
// A tab bar: the children "tab_0", "view_0", "tab_1", "view_1", ... of its object pair up (up to 100
// pairs, up to the first index where either is missing); clicking a tab shows its view, hides the others
// and colours the tab titles and icons. No tab is selected until the first click or updateTabs call.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class Button;
class Sprite;
class Transform;
}  // namespace engine

class TabController : public engine::Behaviour {
public:
    struct ItemInfo {
        engine::Ref<engine::Button> tab;
        engine::Ref<engine::Transform> view;
    };
    using Func_onItemClicked = std::function<void(TabController& controller, int index)>;
    using Func_onItemUpdate = std::function<void(TabController& controller, engine::Button* tab,
                                                 engine::Transform* view, int index, bool selected)>;

    static constexpr int kMaxTabs = 100;

    std::vector<ItemInfo> _infos;
    Func_onItemClicked _onItemClicked;
    Func_onItemUpdate _onItemUpdate;
    int _currentSelected = -1;  // none yet
    bool _initialized = false;
    // [normal, selected] tab backgrounds; used only when exactly two are given.
    std::vector<std::shared_ptr<engine::Sprite>> tab_sprites;
    engine::Color normal_color;    // "ffffff"
    engine::Color selected_color;  // "1f334b"

    TabController();

    // The first call finds the tabs; later calls do nothing. Also runs before the first frame.
    void init();
    // Pairs "tab_<i>" (its button) with "view_<i>" for i = 0, 1, ... and hooks each tab's click. A tab
    // without a button ends the search like a missing child.
    void findAllTabsAndViews();
    // Every tab unselected (background 0, view hidden), then tab `idx` selected (background 1, view shown).
    void updateTabs(int idx);
    // One tab's state; indexes out of range do nothing.
    void setTabState(int i, int imageIndex, bool visibled);
    void setCallback(Func_onItemClicked onItemClicked) { _onItemClicked = std::move(onItemClicked); }
    void setItemUpdateCallback(Func_onItemUpdate onItemUpdate) { _onItemUpdate = std::move(onItemUpdate); }
    // Pair `index`'s tab button and view; none out of range.
    engine::Button* getButton(int index) const;
    engine::Transform* getView(int index) const;

    void start() override { init(); }
};

// Registers the component types of this header; listed in registerFrameworkTypes.
void registerTabControllerTypes();
