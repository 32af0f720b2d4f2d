#pragma once
// The dialogs test scene: a tab bar of three pages, a list of rows in a scroll view on the second page,
// and buttons that open the message and the text-input dialog; the last answer shows in "status".
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine
class TabController;
class TableView;

namespace dialogsdemo {

class DialogsDemo : public engine::Behaviour {
public:
    engine::Ref<TabController> tabs;
    engine::Ref<TableView> list;
    engine::Ref<engine::Text> status;
    int rowCount = 12;
    int firstTab = 1;
    bool dialogAtStart = true;  // opens the message dialog on the first frame

    void start() override;
    void showMessage();
    void showInput();

private:
    void answered(engine::GameObject* dialog, const std::string& button);
};

void registerDialogsDemoTypes();

}  // namespace dialogsdemo
