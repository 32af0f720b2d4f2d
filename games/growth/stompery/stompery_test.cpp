/*
 * Checks the race in two layers: the rules' numbers alone, then the loaded scene, driven by taps,
 * strokes and time steps. The fixture's helpers build on one another: play brings up the drawing
 * panel, draw needs that panel and starts the robots, and race steps until a result shows.
 * GlobalData is shared between the scene and the tests, so a level stored there needs a reload
 * before the road follows it. Looking up an object by path gives null while it is hidden, and many
 * checks use that to test visibility.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/loop/GlobalData.h"
#include "framework/motion/XLiner.h"
#include "games/growth/procedural/DrawableImage.h"
#include "games/growth/procedural/Robot.h"
#include "games/growth/stompery/Game.h"
#include "games/growth/stompery/Stompery.h"
#include "games/growth/stompery/StomperyRules.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/core/ProjectSettings.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

using namespace engine;
using namespace stompery;
using procedural::Robot;
using engine::testing::IsWithin;

namespace {

// A drawn shape in canvas units (relative to the canvas centre), drawn one point a frame.
using Shape = std::vector<Vector2>;

// An oval of half sizes (rx, ry) around (cx, cy), drawn clockwise from its back end as a player would.
Shape oval(float rx, float ry, float cx = 0, float cy = 0, int n = 24) {
    Shape s;
    // The loop includes k = n, so the default 24 gives 25 points and the last one falls on the
    // first, closing the oval.
    for (int k = 0; k <= n; ++k) {
        float a = 3.14159265f * 2 * static_cast<float>(k) / static_cast<float>(n);
        // At k = 0 this is the back end (cx - rx, cy); a quarter of the way on it is the top (cx,
        // cy + ry).
        s.push_back({cx - rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return s;
}
// A good gait: long, fairly low strides.
Shape goodGait() { return oval(170, 50); }
// A poor one: tiny steps.
Shape poorGait() { return oval(30, 15); }

// Holds a harness with the scene and the Stompery component found in it. gtest makes a new fixture
// object for a test, so no harness is carried over.
class StomperyGame : public ::testing::Test {
protected:
    // The types and the scene must be registered before the load can find them, and a step is run
    // before the component's state is used.
    void SetUp() override {
        stompery::registerGame();
        h = std::make_unique<engine::testing::Harness>(540, 960);
        ASSERT_TRUE(h->load("stompery/scene")) << h->loadError();
        h->step();
        main = h->component<Stompery>("Canvas");
        ASSERT_NE(main, nullptr);
    }
    // Loads the scene again (with the store as it is).
    void reload() {
        ASSERT_TRUE(h->load("stompery/scene")) << h->loadError();
        h->step();
        // The former pointer belonged to the scene that was replaced, so it has to be looked up
        // again. Robot pointers taken before a reload are stale in the same way.
        main = h->component<Stompery>("Canvas");
        ASSERT_NE(main, nullptr);
    }
    // Play goes through the real button, so the panel must be showing. The set-up gets up to 30
    // steps to reach Playing.
    void play() {
        ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/main/bottom/btn_play"));
        ASSERT_TRUE(h->stepUntil([&] { return main->_mode == LoopState::Playing; }, 30));
    }
    // Screen point of a canvas-unit point of the drawing canvas.
    Vector2 onCanvas(Vector2 local) {
        auto c = engine::testing::screenPointOfPath(*h, "Canvas/draw_panel/drawable");
        EXPECT_TRUE(c);
        // Canvas units are based on a height of 1920. On the 960 pixel screen of this fixture the
        // scale is 0.5, so a stroke 170 units wide covers 85 pixels.
        float scale = static_cast<float>(Screen::height()) / 1920.0f;
        return (c ? *c : Vector2(0)) + local * scale;
    }
    // Presses at the first point, moves one point per step and releases. The step after the
    // release lets the game handle the end of the stroke before the caller looks at the result.
    void draw(const Shape& s) {
        ASSERT_FALSE(s.empty());
        h->press(onCanvas(s[0]));
        h->step();
        for (std::size_t i = 1; i < s.size(); ++i) {
            h->moveTo(onCanvas(s[i]));
            h->step();
        }
        h->release();
        h->step();
    }
    // Gives null past the end of the list. z() turns that into NAN, for which the comparisons in
    // the tests are false, so a missing robot fails them.
    Robot* robot(int i) { return i < static_cast<int>(main->_robots.size()) ? main->_robots[i].get() : nullptr; }
    float z(int i) { return robot(i) ? robot(i)->transform().position().z : NAN; }
    // Plays on until the level ends (or `seconds` pass).
    bool race(float seconds = 90) {
        // Seconds are counted as 60 steps, so the default of 90 allows 5400 steps. The return
        // value tells whether a result was reached in that time.
        return h->stepUntil([&] { return main->_mode == LoopState::WonShown || main->_mode == LoopState::LostShown; },
                            static_cast<int>(seconds * 60));
    }

    std::unique_ptr<engine::testing::Harness> h;
    Stompery* main = nullptr;
};

// ---- rules -------------------------------------------------------------------------------------------

TEST(StomperyRules, RoadTableRowsRepeatEveryTenLevels) {
    // Covers both ends of the table, the wrap and the extremes: 2147483647 falls on row 7 and -1
    // on row 9.
    for (int level : {0, 1, 5, 9, 10, 19, -1, 2147483647}) {
        SCOPED_TRACE(level);
        const rules::LevelData& row = rules::levelData(level);
        EXPECT_EQ(row.type, 2);
        ASSERT_GE(row.roads.size(), 3u);
        EXPECT_EQ(row.roads.front(), "start");
        EXPECT_EQ(row.roads.back(), "end");
    }
    EXPECT_EQ(rules::levelData(10).roads, rules::levelData(0).roads);
    EXPECT_EQ(rules::levelData(-1).roads, rules::levelData(9).roads);  // wraps instead of reading before the table
    // "road_box_collide" occurs in the last row alone, so finding it shows that level 9 really
    // reads that row.
    const auto& nine = rules::levelData(9).roads;
    EXPECT_EQ(nine[nine.size() - 2], "road_box_collide");
}

TEST(StomperyRules, PricesForcesAndSpeeds) {
    struct Case {
        int level;
        int price;
        float force, speed;
    };
    const Case cases[] = {{0, 100, 200, 6},     {1, 110, 220, 6.4f},  {40, 500, 397.044f, 9.9409f},
                          {41, 500, 397.339f, 9.9468f}, {-3, 100, 200, 6},  // a negative stored level reads as 0
                          {2147483647, 500, 400, 10}};                    // a huge one neither overflows nor runs away
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(rules::upgradePrice(0, c.level), c.price);
        EXPECT_EQ(rules::upgradePrice(1, c.level), c.price);
        EXPECT_EQ(rules::upgradePrice(2, c.level), 0);
        EXPECT_NEAR(rules::playerDriveForce(c.level), c.force, 1e-2f);
        EXPECT_NEAR(rules::playerSpeed(c.level), c.speed, 1e-3f);
    }
    // Walks the price up to its cap: 490 at level 39 and 500 at level 40.
    for (int l = 0; l <= 40; ++l) EXPECT_EQ(rules::upgradePrice(0, l), std::min(100 + 10 * l, 500));
    // Levels 20 and 60 sit exactly on the two limits, 35 lies between them with 3.5 + 3 = 6.5, and
    // -50 would give -2 without the lower one.
    const std::pair<int, float> opponent[] = {{0, 5}, {20, 5}, {35, 6.5f}, {60, 9}, {200, 9}, {-50, 5}};
    for (auto [level, speed] : opponent) EXPECT_FLOAT_EQ(rules::opponentSpeed(level), speed) << level;
}

TEST(StomperyRules, WinRateAndItsTexts) {
    struct Case {
        float lead;
        int rate;
        const char* seal;
    };
    // 7.5 / 3 = 2.5 is cut to 2, 9 / 3 is exactly 3, and 20 / 3 is above 4 and held there. A
    // negative lead and one that is not a number both fall back to rate 1, which has no seal.
    const Case cases[] = {{7.5f, 2, "Good"}, {2, 1, ""},       {20, 4, "Amazing!"}, {9, 3, "Excellent"},
                          {-4, 1, ""},       {NAN, 1, ""},     {INFINITY, 4, "Amazing!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lead);
        EXPECT_EQ(rules::winRate(c.lead), c.rate);
        EXPECT_EQ(rules::sealText(rules::winRate(c.lead)), c.seal);
    }
    EXPECT_EQ(rules::coinsText(3, 15), "Coins X3 = 15 ");
}

// The canvas's horizontal becomes the path's forward axis, its vertical stays up; one division by 100.
TEST(StomperyRules, DrawnPointsMapToPathPoints) {
    // The three coordinates differ in size, so a mixed-up axis would show.
    EXPECT_EQ(rules::drawnToPath({120, -80, 5}), Vector3(0.05f, -0.8f, 1.2f));
}

// ---- the scene ---------------------------------------------------------------------------------------

TEST_F(StomperyGame, StartShowsTheMainPanelOverTheStoredLevel) {
    EXPECT_EQ(main->_mode, LoopState::Idle);
    EXPECT_EQ(engine::testing::textAt(*h, "Canvas/main/bottom/btn_play/title"), "Play");
    EXPECT_EQ(engine::testing::textAt(*h, "Canvas/main/bottom/btn_upgrade_speed/coins"), "100");
    EXPECT_EQ(engine::testing::textAt(*h, "Canvas/main/bottom/btn_upgrade_size/level"), "Lv.1");
    EXPECT_EQ(h->find("Canvas/draw_panel"), nullptr);  // hidden until the race
    // Two of each, since row 0 of the table asks for two robots and the roads are made in the same
    // loop.
    ASSERT_EQ(main->_robots.size(), 2u);
    ASSERT_EQ(main->_roads.size(), 2u);
    EXPECT_TRUE(robot(1)->autoRun);
    EXPECT_FALSE(robot(0)->autoRun);
    EXPECT_NE(main->_roads[0]->find("road_plain/coins"), nullptr);
    EXPECT_EQ(main->_roads[1]->find("road_plain/coins"), nullptr);  // the opponent's road carries no coins
    EXPECT_NEAR(main->_roads[1]->position().x, -8, 1e-4f);
    EXPECT_GT(main->_endLinePosition.z, main->_startLinePosition.z);
    // The stored level is kept, not reset, when the game starts.
    GlobalData::setInt("current_level", 13);
    reload();
    EXPECT_EQ(GlobalData::intByKey("current_level", 0), 13);
    // Level 13 uses row 3 of the table, which has a "road_low" piece where row 0 has none, so this
    // tells the stored level's road from the first one.
    EXPECT_NE(main->_roads[0]->find("road_low"), nullptr);
}

// Robots are built idle, and the end of a stroke is what sets them walking, the rival included.
// Two seconds without a drawing must therefore move neither, and two seconds after one must move
// both.
TEST_F(StomperyGame, NobodyWalksBeforeTheFirstDrawingWhichStartsBoth) {
    play();
    GameObject* shown = h->find("Canvas/draw_panel");
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(h->find("Canvas/draw_panel/guide"), nullptr);
    // Remembered before the stroke, to show later that drawing does not rebuild the rival's path.
    const int rivalPoints = robot(1)->path->transform().childCount();
    h->stepSeconds(2);
    // A limit of 1 instead of 0 leaves room for the robots to settle on the road.
    EXPECT_LT(z(0), 1);
    EXPECT_LT(z(1), 1);
    EXPECT_EQ(robot(0)->state, Robot::Idle);
    draw(goodGait());
    EXPECT_EQ(robot(0)->state, Robot::Walking);
    EXPECT_EQ(robot(1)->state, Robot::Walking);
    EXPECT_EQ(main->simpleRobot->state, Robot::Walking);
    EXPECT_EQ(robot(1)->path->transform().childCount(), rivalPoints);  // the opponent keeps its own gait
    // Both paths are made from the same points, so they have the same number of children.
    EXPECT_EQ(robot(0)->path->transform().childCount(), main->simpleRobot->path->transform().childCount());
    h->stepSeconds(2);
    EXPECT_GT(z(0), 2);
    EXPECT_GT(z(1), 2);
}

// Follows one stroke from the screen to the path's positions, checking the mapping, the closing of
// the loop and the layer of the preview's points.
TEST_F(StomperyGame, AStrokeBecomesTheRobotsClosedPath) {
    play();
    const Shape s = goodGait();
    draw(s);
    // The drawn points in the anchor's space, (z, y, x) / 100, then the closing pair.
    Transform* anchor = h->find("Canvas/draw_panel/anchor") ? &h->find("Canvas/draw_panel/anchor")->transform() : nullptr;
    ASSERT_NE(anchor, nullptr);
    const auto& pts = robot(0)->path->positions;
    // The oval has 25 points and two more close the path, so at least 27 are expected.
    ASSERT_GE(pts.size(), s.size() + 2);
    // The first drawn point: the canvas centre plus s[0] in canvas units.
    Vector3 first = anchor->inverseTransformPoint(main->drawableImage->transform().transformPoint(Vector3(s[0], 0)));
    EXPECT_THAT(pts.front(), engine::testing::IsWithin(rules::drawnToPath(first), 0.05f));
    EXPECT_THAT(pts.back(), engine::testing::IsWithin(pts.front(), 1e-4f));
    for (const Vector3& p : pts) {
        // A path point's x comes from the depth of the drawing, and a stroke on a flat canvas has
        // none.
        EXPECT_NEAR(p.x, 0, 1e-3f);
        EXPECT_LT(p.y, -0.8f);  // below the body
    }
    // onDrawing passes the "UI" layer for the preview's path and 0 for the player's.
    for (Transform* c : main->simpleRobot->path->transform().children())
        EXPECT_EQ(c->gameObject().layer(), LayerMask::nameToLayer("UI"));
}

// A robot gets ahead by lifting its feet as they go round. The three cases compare a real loop
// with a path that has no height and with one that has no length.
TEST_F(StomperyGame, ALoopWalksAndAFlatPathOrATapDoesNot) {
    struct Case {
        const char* what;
        float minZ, maxZ;
    };
    // The limits are in world units after four seconds: the loop has to pass 12, while the flat
    // path and the tap must stay near the start.
    const Case cases[] = {{"loop", 12, 1000}, {"flat", -1, 5}, {"tap", -1, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reload();
        play();
        if (std::string(c.what) == "tap") {
            draw({{0, 0}});  // a path of one point: the feet keep their rest
        } else {
            draw(goodGait());
            if (std::string(c.what) == "flat") {
                // The good gait is drawn first so that the robot walks, and its path is then
                // replaced by a line at the fixed height -2.2 that runs from -1.4 to 1.4 and back.
                XLinePath* p = robot(0)->path.get();
                p->resetPath();
                for (float zz : {-1.4f, 1.4f, -1.4f}) p->addChild({0, -2.2f, zz}, 0);
                p->updateChildToLinePath();
            }
        }
        h->stepSeconds(4);
        EXPECT_GT(z(0), c.minZ);
        EXPECT_LT(z(0), c.maxZ);
        // A path without length could turn into NAN through a division, and comparisons alone
        // would not say where it came from, so the value and the height are checked directly.
        EXPECT_TRUE(std::isfinite(robot(0)->_curr));
        EXPECT_TRUE(std::isfinite(robot(0)->transform().position().y));
    }
}

// The guide repeats while it is shown; a stroke hides it for good, even when its tween ends afterwards.
TEST_F(StomperyGame, TheGuideStaysHiddenOnceAStrokeBegins) {
    play();
    h->stepSeconds(3);  // the hint has looped at least once
    EXPECT_NE(h->find("Canvas/draw_panel/guide"), nullptr);
    h->press(onCanvas({0, 0}));
    h->step(2);
    EXPECT_EQ(h->find("Canvas/draw_panel/guide"), nullptr);
    // Long enough for a hand tween that was under way at the press to end, whose callback must not
    // show the guide again.
    h->stepSeconds(3);
    EXPECT_EQ(h->find("Canvas/draw_panel/guide"), nullptr);
    // The release reports the end of the stroke as well, and that must not bring the guide back
    // either.
    h->release();
    h->stepSeconds(3);
    EXPECT_EQ(h->find("Canvas/draw_panel/guide"), nullptr);
}

// Upgrades are bought on the main panel, after the robots were built, so the checks that follow
// play() also show that the kept robot receives them.
TEST_F(StomperyGame, UpgradesAreBoughtWithCoinsAndMakeTheRobotFaster) {
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/main/bottom/btn_upgrade_speed"));
    EXPECT_EQ(GlobalData::intByKey("speed_level", 0), 0);  // no coins: nothing changes
    GlobalData::setInt("coins", 1000);
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/main/bottom/btn_upgrade_speed"));
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/main/bottom/btn_upgrade_size"));
    // Both first upgrades cost 100, so 1000 - 200 = 800 is left. The next speed step then costs
    // 110.
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 800);
    EXPECT_EQ(GlobalData::intByKey("speed_level", 0), 1);
    EXPECT_EQ(GlobalData::intByKey("torque_level", 0), 1);
    EXPECT_EQ(engine::testing::textAt(*h, "Canvas/main/bottom/btn_upgrade_speed/coins"), "110");
    EXPECT_EQ(engine::testing::textAt(*h, "Canvas/main/bottom/btn_upgrade_size/level"), "Lv.2");
    EXPECT_EQ(engine::testing::textAt(*h, "Canvas/coins/label_coins"), "800");
    play();
    EXPECT_NEAR(robot(0)->speed, 6.4f, 1e-3f);
    // The vertical drive takes the whole force of torque level 1, which is 220, and the horizontal
    // one half of it.
    EXPECT_NEAR(robot(0)->_footJoints[0]->yDrive.positionSpring, 220, 1e-3f);
    EXPECT_NEAR(robot(0)->_footJoints[0]->xDrive.positionSpring, 110, 1e-3f);
    // Over the same drawing, a well upgraded robot gets further than a new one.
    float reach[2];
    // The first run has stored levels of 0, with speed 6 and force 200. The second has speed level
    // 12 and torque level 3, about 8.87 and 254, and must get more than 1.5 units further in the
    // same four seconds.
    for (int k = 0; k < 2; ++k) {
        GlobalData::setInt("speed_level", k == 0 ? 0 : 12);
        GlobalData::setInt("torque_level", k == 0 ? 0 : 3);
        reload();
        play();
        draw(goodGait());
        h->stepSeconds(4);
        reach[k] = z(0);
    }
    EXPECT_GT(reach[1], reach[0] + 1.5f);
}

// Five coins are worth 5 at pickup and 5 times the rate at the win. Two robots are set down near
// the finish to make the lead, and so the rate, known in advance.
TEST_F(StomperyGame, CoinsCollectedArePaidAgainTimesTheRate) {
    play();
    draw(goodGait());
    for (int i = 0; i < 5; ++i) h->find("Canvas")->sendMessage("onGetCoins", 1);
    EXPECT_EQ(main->_counsCount, 5);
    // Taken after the pickups, so the five coins already paid are part of it and the difference at
    // the end is the win's share alone.
    const int before = GlobalData::intByKey("coins", 0);
    // The player crosses the finish ten units ahead: rate 3.
    robot(1)->gameObject().getComponent<RigidBody>()->movePosition(
        robot(1)->transform().position() + Vector3(0, 0, main->_endLinePosition.z - 9.5f - z(1)));
    // The player lands 0.5 past the line and the rival 9.5 short of it. The lead of 10 gives 10 /
    // 3 = 3.33, cut to 3, with room for small movements in between.
    robot(0)->gameObject().getComponent<RigidBody>()->movePosition(
        robot(0)->transform().position() + Vector3(0, 0, main->_endLinePosition.z + 0.5f - z(0)));
    ASSERT_TRUE(race(2));
    EXPECT_EQ(main->_mode, LoopState::WonShown);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), before + 15);
    const AnalyticsEvent* e = engine::testing::lastEvent("level_finished");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->won);
    EXPECT_FLOAT_EQ(e->score, 3);
    // The coins text comes two seconds after the win, so the wait has to be a little longer than
    // that.
    h->stepSeconds(2.2f);
    bool sealed = false;
    // The seal is not tied to a known path here, so the texts under the scene's root objects are
    // searched.
    for (GameObject* root : h->scene().rootObjects())
        for (Text* t : root->getComponentsInChildren<Text>()) sealed = sealed || t->text == "Coins X3 = 15 ";
    EXPECT_TRUE(sealed);
    EXPECT_EQ(engine::testing::textAt(*h, "Canvas/main/bottom/btn_play/title"), "Next Level");
}

// Both robots are put one unit past the line, so the result depends on the order in which
// checkResult looks at the lanes.
TEST_F(StomperyGame, BothAcrossInOneFrameThePlayerWins) {
    play();
    draw(goodGait());
    for (int i = 0; i < 2; ++i)
        robot(i)->gameObject().getComponent<RigidBody>()->movePosition(
            robot(i)->transform().position() + Vector3(0, 0, main->_endLinePosition.z + 1 - z(i)));
    ASSERT_TRUE(race(2));
    EXPECT_EQ(main->_mode, LoopState::WonShown);
    EXPECT_EQ(GlobalData::intByKey("current_level", 0), 1);
    // The end of the level holds the robots and stops the preview.
    EXPECT_EQ(robot(0)->state, Robot::Holding);
    EXPECT_EQ(main->simpleRobot->state, Robot::Idle);
    // The canvas is cleared at the end of a level, so the old stroke is not left for the next
    // race.
    EXPECT_TRUE(main->drawableImage->getPoints().empty());
}

// Unfolds the options, flips both switches, folds them again, and then uses the same panel to
// pause and restart a running race.
TEST_F(StomperyGame, SettingsButtonsAndRestart) {
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/set_buttons/btn_set"));
    h->stepSeconds(0.5f);
    EXPECT_NE(h->find("Canvas/set_buttons/btn_sound"), nullptr);
    EXPECT_NE(h->find("Canvas/set_buttons/btn_shake"), nullptr);
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/set_buttons/btn_sound"));
    // The flip stores 1 and shows the "no" mark on the button.
    EXPECT_EQ(GlobalData::intByKey("play_sound", 0), 1);
    EXPECT_NE(h->find("Canvas/set_buttons/btn_sound/no"), nullptr);
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/set_buttons/btn_shake"));
    EXPECT_EQ(GlobalData::intByKey("phone_vibrate", 0), 1);
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/set_buttons/btn_set"));
    h->stepSeconds(0.5f);
    EXPECT_EQ(h->find("Canvas/set_buttons/btn_sound"), nullptr);
    EXPECT_EQ(h->find("Canvas/set_buttons/btn_shake"), nullptr);
    // "btn_restart" during a race builds the level again.
    play();
    draw(goodGait());
    h->stepSeconds(1);
    // Kept just for comparing addresses. The restart destroys this robot, so it must not be used
    // afterwards.
    Robot* old = robot(0);
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/set_buttons/btn_set"));
    h->stepSeconds(0.5f);
    EXPECT_EQ(Time::timeScale(), 0);  // paused while the buttons show
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/set_buttons/btn_restart"));
    h->step(2);
    // The restart button sets the time scale back to 1, which the settings button had brought to
    // 0.
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(main->_mode, LoopState::Playing);
    // Restarting from a race does not keep the level the way the first Play does, so a new robot
    // stands at the start and waits for a drawing.
    EXPECT_NE(robot(0), old);
    EXPECT_LT(z(0), 1);
    EXPECT_EQ(robot(0)->state, Robot::Idle);
}

// Unfolding runs over several frames, and the second tap is placed at different moments of it.
TEST_F(StomperyGame, ASecondSettingsTapMidwayLeavesTheOptionsFolded) {
    // The second tap comes while the first one's later unfold steps are still due; they must not bring a
    // button back onto a panel that counts as folded.
    for (int frames : {1, 2, 4}) {
        SCOPED_TRACE(frames);
        ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/set_buttons/btn_set"));
        h->step(frames);
        ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/set_buttons/btn_set"));
        h->stepSeconds(0.5f);
        // Two taps cancel out, so the flag is false again and the next round starts from folded
        // buttons.
        EXPECT_FALSE(main->_isSetButtonShown);
        for (const char* b : {"btn_sound", "btn_shake", "btn_restart"})
            EXPECT_EQ(h->find(std::string("Canvas/set_buttons/") + b), nullptr) << b;
    }
    // A later unfold still shows all three.
    ASSERT_TRUE(engine::testing::tapPath(*h, "Canvas/set_buttons/btn_set"));
    // Shows that the cancelled rounds did not block the animation for good.
    h->stepSeconds(0.5f);
    for (const char* b : {"btn_sound", "btn_shake", "btn_restart"})
        EXPECT_NE(h->find(std::string("Canvas/set_buttons/") + b), nullptr) << b;
}

// The public field holds the wanted type and beforeWait applies it, so one step after a change the
// view has to have switched. Going back to 0 checks that the switch works in both directions.
TEST_F(StomperyGame, TheLiveViewReplacesThePreviewWhenAsked) {
    play();
    EXPECT_EQ(h->find("Canvas/draw_panel/render_texture"), nullptr);
    EXPECT_NE(h->find("preview/robot"), nullptr);
    main->drawableBackgroundType = 1;
    h->step();
    EXPECT_NE(h->find("Canvas/draw_panel/render_texture"), nullptr);
    EXPECT_EQ(h->find("preview/robot"), nullptr);
    EXPECT_TRUE(main->renderCamera->gameObject().getComponent<Camera>()->enabled());
    main->drawableBackgroundType = 0;
    h->step();
    EXPECT_EQ(h->find("Canvas/draw_panel/render_texture"), nullptr);
    EXPECT_NE(h->find("preview/robot"), nullptr);
}

TEST_F(StomperyGame, ProgressFollowsThePlayerAndSurvivesAZeroLengthRoad) {
    play();
    draw(goodGait());
    h->stepSeconds(3);
    auto* fore = h->component<Image>("Canvas/progress/fore");
    ASSERT_NE(fore, nullptr);
    // The same share of the way that updateProgress computes. The tolerance allows for the robot
    // moving between the update of the bar and this reading.
    float expected = (z(0) - main->_startLinePosition.z) / (main->_endLinePosition.z - main->_startLinePosition.z);
    EXPECT_NEAR(fore->fillAmount(), expected, 0.02f);
    EXPECT_EQ(engine::testing::textAt(*h, "Canvas/progress/left/title"), "1");
    EXPECT_EQ(engine::testing::textAt(*h, "Canvas/progress/right/title"), "2");
    // Makes the span zero, where updateProgress has to give 0 instead of dividing. It is called
    // directly because the race would otherwise end at the moved line.
    main->_endLinePosition = main->_startLinePosition;  // no road between start and finish
    main->updateProgress();
    EXPECT_FLOAT_EQ(fore->fillAmount(), 0);
}

// Every level of the road table, won by a player who draws long, low strides and lost by one who draws
// tiny steps.
TEST_F(StomperyGame, EveryLevelIsWonAndLostByScriptedPlayers) {
    // Ten rows with two players each make 20 races. Row, player and result are in the trace, which
    // tells a failing round from the others.
    for (int level = 0; level < rules::kRoadRows; ++level) {
        for (bool good : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "level " << level << (good ? " won" : " lost"));
            GlobalData::setInt("current_level", level);
            // The level is stored before the reload, because the road is built when the scene
            // starts.
            reload();
            // Lines from earlier rounds would otherwise satisfy the search for "success" or
            // "failed" below.
            Log::clear();
            play();
            draw(good ? goodGait() : poorGait());
            ASSERT_TRUE(race(120));
            EXPECT_EQ(main->_mode, good ? LoopState::WonShown : LoopState::LostShown);
            // A win moves the store on by one and a loss leaves it, so level 9 won ends with 10
            // stored.
            EXPECT_EQ(GlobalData::intByKey("current_level", 0), good ? level + 1 : level);
            const AnalyticsEvent* e = engine::testing::lastEvent("level_finished");
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->won, good);
            // The event names the level that was played, even after a win has already moved the
            // stored one on.
            EXPECT_EQ(e->level, std::to_string(level));
            bool logged = false;
            for (const std::string& l : Log::lines()) logged = logged || l == (good ? "success" : "failed");
            EXPECT_TRUE(logged);
            EXPECT_EQ(engine::testing::textAt(*h, "Canvas/main/bottom/btn_play/title"), good ? "Next Level" : "Retry");
        }
    }
}

}  // namespace
