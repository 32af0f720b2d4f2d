/*
 * Drives level controllers through simulated frames and checks the mode, panels, stored
 * current_level and analytics events they leave behind. The fixture registers three small
 * controllers, makeController builds the object tree around one, and a test then sets _mode or
 * _waitTime, or sends a button, and steps the harness. In these tests mode 0 is idle, 1 asks for a
 * set-up, 2 is play, 3 is a win and 4 a loss, and -3 and -4 mark results already handled.
 * Compile-time checks fix which member types the hook table accepts.
 */
#include <gtest/gtest.h>

#include "framework/loop/GlobalData.h"
#include "framework/loop/LevelLoop.h"
#include "framework/loop/XXXMain.h"
#include "framework/ui/SetButtons.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

// Shared by the SwappedMain hooks and the tests, so it outlives a single controller. SetUp empties
// it, and tests clear it again before the frame they want to look at.
std::vector<std::string> g_trace;

// A controller with the template's defaults and a trace of its hooks.
class PlainMain : public LevelLoop<PlainMain> {
public:
    int initCount = 0;
    // Counts set-ups and then passes on to the template's own version, so the default behaviour
    // stays in place while tests can tell how often it ran.
    void initLevel() {
        ++initCount;
        templateInitLevel();
    }
    // Hooks not named in this initialiser keep the defaults of the table.
    static constexpr LoopHooks<PlainMain> kHooks{.initLevel = &PlainMain::initLevel};
};

// Older form: starts idle with "normal" shown, builds at creation and skips the first rebuild.
class OlderMain : public LevelLoop<OlderMain> {
public:
    // With these options the first frame stores level 3 and stays in mode 0, so no level-started
    // event is sent until play is pressed.
    static constexpr LoopOptions kLoop{.frameRate60 = false,
                                       .levelAtStart = LevelAtStart::Fixed,
                                       .fixedLevel = 3,
                                       .startState = Idle,
                                       .stepAtStart = false};
    int builds = 0;
    // The skip count is set to 1 and the level is built at once, so that the idle screen already
    // has a level behind it. The set-up that play triggers then uses up the skip instead of
    // building again.
    void onStart() {
        _ignoreInitLevelCount = 1;
        build();
    }
    void initLevel() {
        // Returns true for the first set-up, while the count is 1, and false afterwards. Without
        // it, pressing play would replace the level on show.
        if (loop::consumeSkip(_ignoreInitLevelCount)) return;
        build();
    }
    void build() {
        readLevel();
        ++builds;
        updateUI();
    }
    void updateUI() { templateUpdateUI(0); }
    static constexpr LoopHooks<OlderMain> kHooks{
        .initLevel = &OlderMain::initLevel, .updateUI = &OlderMain::updateUI, .onStart = &OlderMain::onStart};
};

// Swaps the meaning of 3 and 4 and traces the step order.
class SwappedMain : public LevelLoop<SwappedMain> {
public:
    // Keep leaves the stored current_level alone at start, so a test can store 2 beforehand and
    // find it in _level.
    static constexpr LoopOptions kLoop{.levelAtStart = LevelAtStart::Keep};
    void beforeWait(float) { g_trace.push_back("beforeWait"); }
    void beforeState(float) { g_trace.push_back("beforeState"); }
    void afterState(float) { g_trace.push_back("afterState"); }
    // Returning true tells the loop that the state was dealt with, so its own win or loss step
    // does not run as well. Other modes return false and get the default handling.
    bool onState(int mode) {
        g_trace.push_back("state " + std::to_string(mode));
        if (mode == 3) {
            // Mode 3 ends as a loss with score 7, so the controller lands in -4 with the failed
            // panel, the opposite of what the template does for 3.
            templateLost(7);
            GlobalData::setInt("current_level", 0);
            return true;
        }
        if (mode == 4) {
            templateWon(9);
            return true;
        }
        return false;
    }
    static constexpr LoopHooks<SwappedMain> kHooks{.onState = &SwappedMain::onState,
                                                   .beforeWait = &SwappedMain::beforeWait,
                                                   .beforeState = &SwappedMain::beforeState,
                                                   .afterState = &SwappedMain::afterState};
};

// The hook table takes only hooks and fields of the loop's exact types, under their exact names: a hook
// with a wrong signature, a field of the wrong type or a misspelt name does not compile.
struct HookShapes {
    bool onState(int) { return true; }
    bool onStateFloat(float) { return true; }
    void onStateVoid(int) {}
    bool onButton(const std::string&, GameObject&) { return true; }
    bool onButtonByName(const std::string&) { return true; }
    engine::Ref<engine::Text> levelLabel;
    engine::Ref<engine::GameObject> levelLabelObject;
    int levelCount = 0;
    float levelCountFloat = 0;
};
template <auto P>
concept OnStateHook = requires { LoopHooks<HookShapes>{.onState = P}; };
template <auto P>
concept OnButtonHook = requires { LoopHooks<HookShapes>{.onButton = P}; };
template <auto P>
concept LevelLabelField = requires { LoopHooks<HookShapes>{.levelLabel = P}; };
template <auto P>
concept LevelCountField = requires { LoopHooks<HookShapes>{.levelCount = P}; };
template <class T>
concept MisspeltHook = requires { LoopHooks<T>{.onStates = nullptr}; };
template <class T>
concept MisspeltField = requires { LoopHooks<T>{.levellabel = nullptr}; };
static_assert(OnStateHook<&HookShapes::onState>);
static_assert(!OnStateHook<&HookShapes::onStateFloat>);
// The parameter matches here, but the return type does not: a void hook could not say whether it
// handled the state.
static_assert(!OnStateHook<&HookShapes::onStateVoid>);
static_assert(OnButtonHook<&HookShapes::onButton>);
static_assert(!OnButtonHook<&HookShapes::onButtonByName>);
static_assert(LevelLabelField<&HookShapes::levelLabel>);
static_assert(!LevelLabelField<&HookShapes::levelLabelObject>);
static_assert(LevelCountField<&HookShapes::levelCount>);
// A pointer to a float member does not convert to a pointer to an int member, although float
// itself converts to int.
static_assert(!LevelCountField<&HookShapes::levelCountFloat>);
static_assert(!MisspeltHook<HookShapes>);
static_assert(!MisspeltField<HookShapes>);

// Registering the type comes first in each pair, because registerLoop needs the object it returns.
void registerTestControllers() {
    auto a = registerType<PlainMain>("PlainMain");
    PlainMain::registerLoop(a);
    auto b = registerType<OlderMain>("OlderMain");
    OlderMain::registerLoop(b);
    auto c = registerType<SwappedMain>("SwappedMain");
    SwappedMain::registerLoop(c);
}

class Loop : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestControllers();
        g_trace.clear();
    }
    // A controller object with the three panels, a debug panel and a button row with the level field.
    template <class T>
    T* makeController() {
        Scene& s = h.scene();
        GameObject* root = s.createObject("controller");
        // The root stays inactive until its children and the component are in place, so the
        // controller is not brought to life over a half-built tree.
        root->setActive(false);
        for (const char* n : {"success", "failed", "normal", "debug_pannel"}) s.createObject(n, &root->transform());
        GameObject* row = s.createObject("row", &root->transform());
        s.createObject("edtbox", &row->transform());
        // This button shares a parent with edtbox, unlike the loose objects that button() makes,
        // so a test that types a level has to click this one.
        button_go = s.createObject("btn_go", &row->transform());
        auto* c = root->addComponent<T>();
        root->setActive(true);
        return c;
    }
    // A bare object with the right name is enough for these clicks, since the handler chooses its
    // action by name.
    GameObject* button(const char* name) { return h.scene().createObject(name); }
    // Reads the panel's own active flag. The lookup result is dereferenced directly, so the name
    // must be one of the children that makeController creates.
    bool shown(const char* panel) { return h.scene().findPath(std::string("controller/") + panel)->activeSelf(); }
    std::vector<AnalyticsEvent> events() { return Analytics::events(); }

    engine::testing::Harness h;
    GameObject* button_go = nullptr;
};

}  // namespace

TEST_F(Loop, FreshLaunchSetsUpBeforeTheFirstFrame) {
    // The leftover value 5 shows that a start with default options overwrites what was stored, in
    // contrast to SwappedMain.
    GlobalData::setInt("current_level", 5);
    auto* c = makeController<PlainMain>();
    h.step();
    // Start stored 0, ran state 1 at once: one set-up, one level-started "0", playing, no panel.
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 0);
    EXPECT_EQ(c->_mode, 2);
    EXPECT_EQ(c->initCount, 1);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].kind, "level_started");
    EXPECT_EQ(events()[0].level, "0");
    EXPECT_FALSE(shown("success"));
    EXPECT_FALSE(shown("failed"));
    EXPECT_FALSE(shown("normal"));
    EXPECT_EQ(Time::targetFrameRate(), 60);
}

TEST_F(Loop, WinWaitsThenShowsSuccessAndStoresTheNextLevel) {
    auto* c = makeController<PlainMain>();
    h.step();
    // The wait holds back the handling of state 3: after 0.9 s nothing has happened, and after 1.1
    // s in total the win has been processed.
    c->_waitTime = 1;
    c->_mode = 3;
    h.stepSeconds(0.9f);
    EXPECT_EQ(c->_mode, 3);
    EXPECT_FALSE(shown("success"));
    h.stepSeconds(0.2f);
    // The negative mode marks the win as handled. Frames continue for about 0.1 s after the wait,
    // yet the level has gone up by one and a single finish event was added.
    EXPECT_EQ(c->_mode, -3);
    EXPECT_TRUE(shown("success"));
    EXPECT_FALSE(shown("failed"));
    EXPECT_EQ(GlobalData::intByKey("current_level"), 1);
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[1].kind, "level_finished");
    EXPECT_TRUE(events()[1].won);
    // The event names the level just played, 0, although current_level already holds 1.
    EXPECT_EQ(events()[1].level, "0");
    c->onBtnClicked(button("btn_next"));
    h.step();
    EXPECT_EQ(c->_mode, 2);
    EXPECT_EQ(c->_level, 1);
    EXPECT_FALSE(shown("success"));
    EXPECT_EQ(events().back().level, "1");
}

TEST_F(Loop, LossShowsFailedAndKeepsTheLevel) {
    auto* c = makeController<PlainMain>();
    h.step();
    c->_mode = 4;
    h.step();
    EXPECT_EQ(c->_mode, -4);
    EXPECT_TRUE(shown("failed"));
    EXPECT_FALSE(shown("success"));
    // The stored level is not advanced on a loss, so the restart sets up level 0 a second time.
    EXPECT_EQ(GlobalData::intByKey("current_level"), 0);
    EXPECT_FALSE(events().back().won);
    c->onBtnClicked(button("btn_restart"));
    h.step();
    EXPECT_EQ(c->_level, 0);
    EXPECT_EQ(c->initCount, 2);
}

TEST_F(Loop, AButtonDuringThePostWinWaitReplacesTheWin) {
    auto* c = makeController<PlainMain>();
    h.step();
    c->_waitTime = 1;
    c->_mode = 3;
    h.stepSeconds(0.5f);
    c->onBtnClicked(button("btn_restart"));
    // Together with the first 0.5 s this passes the original 1 s wait, so a win that was still
    // pending would have been handled by now.
    h.stepSeconds(0.6f);
    EXPECT_EQ(c->_mode, 2);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 0);  // neither stored...
    for (auto& e : events()) EXPECT_NE(e.kind, "level_finished");  // ...nor reported
}

TEST_F(Loop, GoButtonTable) {
    struct Case {
        const char* typed;
        bool accepted;
        int stored;
    };
    const Case cases[] = {
        {"", false, 0}, {"4", true, 4}, {" -1 ", true, -1}, {"4x", false, 0}, {"+7", true, 7},
        {"99999999999", false, 0}, {"-", false, 0}, {"  ", false, 0},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.typed);
        int v = 12345;
        // Empty text is screened out here before parsing, so the first row does not reach
        // parseLevel. In rejected rows the stored column is not compared.
        bool ok = *cs.typed && loop::parseLevel(cs.typed, v);
        EXPECT_EQ(ok, cs.accepted);
        if (ok) {
            EXPECT_EQ(v, cs.stored);
        }
    }
    // A negative stored level still names an existing template.
    EXPECT_EQ(loop::levelResource("kelvorrun", -1, 6), "kelvorrun/prefabs/level_5");
    // The level wraps around the number of templates: 13 mod 6 is 1, and -1 comes out as 5 and not
    // as a negative remainder.
    EXPECT_EQ(loop::levelResource("kelvorrun", 13, 6), "kelvorrun/prefabs/level_1");
    // With zero templates there is nothing to wrap by, and the name falls back to level_0 instead
    // of dividing by zero.
    EXPECT_EQ(loop::levelResource("x", 3, 0), "x/prefabs/level_0");
}

TEST_F(Loop, DebugButtonTogglesItsPanelAndKeepsTheState) {
    auto* c = makeController<PlainMain>();
    h.step();
    bool before = shown("debug_pannel");
    c->onBtnClicked(button("btn_debug"));
    EXPECT_NE(shown("debug_pannel"), before);
    c->onBtnClicked(button("btn_debug"));
    EXPECT_EQ(shown("debug_pannel"), before);
    EXPECT_EQ(c->_mode, 2);
    c->onBtnClicked(button("btn_unknown"));
    EXPECT_EQ(c->_mode, 2);
}

TEST_F(Loop, OlderControllersSkipTheFirstRebuild) {
    auto* c = makeController<OlderMain>();
    h.step();
    EXPECT_EQ(GlobalData::intByKey("current_level"), 3);
    EXPECT_EQ(c->_mode, 0);
    EXPECT_EQ(c->builds, 1);
    EXPECT_TRUE(shown("normal"));
    EXPECT_TRUE(events().empty());
    c->onBtnClicked(button("btn_play"));
    h.step();
    EXPECT_EQ(c->_mode, 2);
    EXPECT_EQ(c->builds, 1);  // the level shown is the one played
    EXPECT_FALSE(shown("normal"));
    // Asking for a set-up directly now builds again, because the single skip was spent when play
    // was pressed.
    c->_mode = 1;
    h.step();
    EXPECT_EQ(c->builds, 2);
}

TEST_F(Loop, HandlersOverrideResultStatesAndHooksRunInOrder) {
    GlobalData::setInt("current_level", 2);
    auto* c = makeController<SwappedMain>();
    h.step();
    EXPECT_EQ(c->_level, 2);  // kept the stored level
    g_trace.clear();
    // The step below uses up this short wait but still does not run the state; that happens on the
    // following step.
    c->_waitTime = 0.01f;
    h.step();  // a waiting frame: only the hook before the gate
    EXPECT_EQ(g_trace, (std::vector<std::string>{"beforeWait"}));
    g_trace.clear();
    c->_mode = 3;
    h.step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"beforeWait", "beforeState", "state 3", "afterState"}));
    EXPECT_EQ(c->_mode, -4);
    EXPECT_TRUE(shown("failed"));
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 0);
    EXPECT_FLOAT_EQ(events().back().score, 7);
}

TEST_F(Loop, EnterGuardsResultTransitions) {
    auto* c = makeController<PlainMain>();
    h.step();
    // The arguments are the new mode, the wait and the modes it may be entered from. The win is
    // entered from 2, so the loss that follows finds mode 3, which is not in its list.
    EXPECT_TRUE(c->enter(3, 1, {2}));
    EXPECT_FALSE(c->enter(4, 0, {2}));  // a late loss after the win is refused
    EXPECT_EQ(c->_mode, 3);
    unsigned serial = c->setUpSerial();
    c->_mode = 1;
    // Entering the win set a wait of 1, which would hold back the requested set-up for longer than
    // one step.
    c->_waitTime = 0;
    h.step();
    EXPECT_EQ(c->setUpSerial(), serial + 1);
}

TEST_F(Loop, LabelNamesTheOneBasedLevelOfEveryTypedValue) {
    auto* c = makeController<XXXMain>();
    GameObject* labelObject = h.scene().createObject("label");
    // The label has to be attached before the first step, since that step already writes "Level 1"
    // to it.
    c->levelLabel = Ref<Text>(labelObject->addComponent<Text>());
    h.scene().findPath("controller/row/edtbox")->addComponent<InputField>();
    h.step();
    EXPECT_EQ(c->levelLabel->text, "Level 1");
    struct Case {
        const char* typed;
        const char* label;
    };
    // The field stores any int unchecked; the largest one still gets a label.
    const Case cases[] = {{"4", "Level 5"}, {"-1", "Level 0"}, {"2147483647", "Level 2147483648"}};
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.typed);
        h.scene().findPath("controller/row/edtbox")->getComponent<InputField>()->setText(cs.typed);
        c->onBtnClicked(button_go);
        h.step();
        EXPECT_EQ(c->_mode, 2);
        EXPECT_EQ(c->levelLabel->text, cs.label);
    }
}
