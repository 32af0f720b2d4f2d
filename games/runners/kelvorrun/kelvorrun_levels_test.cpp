/*
 * Plays whole levels in the loaded scene, frame by frame, and checks how they end. The outcome
 * travels through _mode: 2 while the runner is under way, 3 or 4 during the 4 s wait after a win
 * or a loss, then -3 or -4 when the level is over. A test starts a level, lets the runner go
 * straight or has a simulated finger follow waypoints, and then reads coins, saved data, analytics
 * events and canvas objects. The finished event comes after the wait, so checks on it need the
 * final state and not just the win or the death.
 */
#include "games/runners/kelvorrun/kelvorrun_test_support.h"

using kelvorrun::testing::KelvorScene;

using namespace engine;
using namespace kelvorrun;

namespace {

// ---- whole levels ------------------------------------------------------------------------------------

// Steers like a player: holds the finger down and keeps it beside the press point so that the runner
// heads for the path's x a little ahead of it. An empty path never touches the screen.
class KelvorRun : public KelvorScene {
public:
    struct Waypoint {
        float z, x;
    };
    // Interpolates the path's x linearly at z and holds the end values outside the path. With the
    // points (66, 0) and (70, 1.3), z 68 gives t = 0.5 and x 0.65. The points must be in ascending
    // z. Two points with the same z cause no division by zero, because that z has already matched
    // the earlier point.
    static float pathX(const std::vector<Waypoint>& path, float z) {
        if (path.empty()) return 0;
        if (z <= path.front().z) return path.front().x;
        for (std::size_t i = 1; i < path.size(); ++i)
            if (z <= path[i].z) {
                float t = (z - path[i - 1].z) / (path[i].z - path[i - 1].z);
                return path[i - 1].x + (path[i].x - path[i - 1].x) * t;
            }
        return path.back().x;
    }

protected:
    // Runs until the level ends (state -3 or -4) or `frames` pass; returns the final state.
    int run(const std::vector<Waypoint>& path, int frames = 2400) {
        // Steering is measured in units of a canvas 1920 high while the harness takes pixels; on a
        // screen 960 high one unit is half a pixel.
        const float unitsToPixels = static_cast<float>(Screen::height()) / 1920.0f;
        const Vector2 down(Screen::width() * 0.5f, Screen::height() * 0.55f);
        bool pressed = false;
        // States 3 and 4 do not end the loop, so the frame budget must also cover the 4 s wait. If
        // it runs out, the caller gets the unfinished state back, for instance 2.
        for (int i = 0; i < frames && main->_mode != -3 && main->_mode != -4; ++i) {
            KelvorRunner* r = player();
            if (!path.empty() && r && !r->isDead && main->_mode == 2) {
                Vector3 p = r->transform().position();
                float want = pathX(path, p.z + 2.5f);
                // The wanted sideways speed is four times the error, and one unit of drag gives a
                // speed of 0.04. An error of 0.5 asks for speed 2, which is 50 units; the clamp at
                // 500 units is reached at an error of 5.
                float units = std::clamp((want - p.x) * 4.0f / 0.04f, -500.0f, 500.0f);
                // The press gets a frame of its own before any move, because the drag is measured
                // from the point where the press was taken.
                if (!pressed) {
                    h->press(down);
                    pressed = true;
                } else {
                    h->moveTo(down + Vector2(units * unitsToPixels, 0));
                }
            } else if (pressed) {
                h->release();
                pressed = false;
            }
            h->step();
        }
        if (pressed) h->release();
        return main->_mode;
    }
    int levelFinishedCount(bool won) { return engine::testing::countFinished(won); }
};

TEST_F(KelvorRun, LevelZeroToTheWallsIsAWin) {
    playLevel(0);
    EXPECT_EQ(main->_level, 0);
    ASSERT_NE(levelParent()->find("level_0"), nullptr);
    KelvorRunner* runner = player();
    int laid = 0;
    bool sawFarCamera = false;
    for (int i = 0; i < 2400 && main->_mode == 2; ++i) {
        h->step();
        // Keeps the highest number of bridge poles seen in any frame, so the later check does not
        // depend on how many are present at the end.
        laid = std::max(laid, countNamed(levelParent(), "pole_road"));
        if (runner->isTouchWall && main->followCamera->distanceAway == 9) sawFarCamera = true;
    }
    // State 3 is the win still waiting for its panel. The loop above leaves at the first state
    // other than 2, so the coins can be checked before the wait has run.
    ASSERT_EQ(main->_mode, 3) << "at z " << runner->transform().position().z;
    EXPECT_FALSE(runner->isDead);
    EXPECT_TRUE(runner->isTouchWall);
    EXPECT_EQ(runner->poleCount, 0);
    EXPECT_TRUE(sawFarCamera);
    EXPECT_GE(laid, 6) << "the gap took a bridge of six poles";
    int coins = main->_coinCount;
    EXPECT_GT(coins, 0);
    EXPECT_EQ(coins, rules::coinsFor(main->_rewardCount, main->_rewardRate));
    EXPECT_EQ(GlobalData::intByKey("coins", 0), coins) << "coins are paid at the win, before the wait";
    GameObject* seal = h->find("Canvas/seal_text");
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->getComponent<Text>()->text, "Coins:" + rules::shortest(main->_rewardCount) + "x" +
                                                     rules::shortest(main->_rewardRate) + "=" + std::to_string(coins));
    EXPECT_EQ(levelFinishedCount(true), 0) << "the success panel waits 4 s";
    // 3.9 s and then 0.2 s lie on either side of the 4 s wait, which pins down its length to
    // within 0.2 s.
    h->stepSeconds(3.9f);
    EXPECT_EQ(main->_mode, 3);
    h->stepSeconds(0.2f);
    EXPECT_EQ(main->_mode, -3);
    EXPECT_NE(h->find("Canvas/success"), nullptr);
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 1);
    EXPECT_EQ(levelFinishedCount(true), 1);
    EXPECT_EQ(levelFinishedCount(false), 0);
    const AnalyticsEvent& last = Analytics::events().back();
    // Events and saved data carry the level's index from zero, while the label shows the index
    // plus one: index 1 reads "Level 2" below.
    EXPECT_EQ(last.level, "0");
    EXPECT_FLOAT_EQ(last.score, static_cast<float>(coins));
    EXPECT_EQ(h->find("Canvas/coins/title")->getComponent<Text>()->text, std::to_string(coins));

    // Next builds level 1 with a fresh runner.
    tapButton("Canvas/success/btn_next");
    EXPECT_EQ(main->_mode, 2);
    EXPECT_NE(levelParent()->find("level_1"), nullptr);
    EXPECT_EQ(main->levelLabel->text, "Level 2");
    EXPECT_FALSE(player()->isTouchWall);
}

TEST_F(KelvorRun, RunIntoMagmaIsALoss) {
    playLevel(0);
    // Holds the middle up to z 60 and then slides to x 1.3 by z 68, so the runner is already off
    // the centre line when it reaches the pool between z 70 and 78.
    int end = run({{60, 0}, {68, 1.3f}, {80, 1.3f}});
    EXPECT_EQ(end, -4);
    KelvorRunner* runner = player();
    EXPECT_TRUE(runner->isDead);
    EXPECT_GT(runner->transform().position().z, 70);
    EXPECT_LT(runner->transform().position().z, 78);
    EXPECT_NE(h->find("Canvas/failed"), nullptr);
    EXPECT_EQ(levelFinishedCount(false), 1);
    EXPECT_EQ(levelFinishedCount(true), 0);
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 0);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 0);
    // Retry builds the same level again.
    tapButton("Canvas/failed/btn_restart");
    EXPECT_EQ(main->_mode, 2);
    EXPECT_FALSE(player()->isDead);
    EXPECT_NE(levelParent()->find("level_0"), nullptr);
}

// Each wall broken takes two poles (one when one is left); the last pole spent wins, paid the sum of the
// halves hit times the rate of the last wall broken.
TEST_F(KelvorRun, WallsTakeTwoPolesEach) {
    struct Row {
        int poles, walls;
    };
    // With two poles to a wall, 3 poles break 2 walls (2 + 1) and 7 break 4 (2 + 2 + 2 + 1). A
    // runner with no poles still breaks the first wall.
    for (Row row : {Row{0, 1}, Row{1, 1}, Row{2, 1}, Row{3, 2}, Row{7, 4}}) {
        SCOPED_TRACE(::testing::Message() << row.poles << " poles");
        // All rows share one scene, so events and coins are reset; otherwise the saved coins would
        // include those of the rows before.
        Analytics::clear();
        GlobalData::setInt("coins", 0);
        playLevel(0);
        KelvorRunner* r = player();
        Vector3 wall = main->_bonusWall->transform().position();
        r->transform().setPosition({-1.2f, 0, wall.z - 3});  // in line with the left halves
        r->poleCount = row.poles;
        // The count was written directly, so the lance has to be brought in line with it before
        // the run goes on.
        r->updatePoles();
        h->stepUntil([&] { return main->_mode != 2; }, 900);
        ASSERT_EQ(main->_mode, 3);
        int sum = 0, broken = 0;
        for (Transform* c : main->_bonusWall->transform().parent()->children()) {
            auto* w = c->gameObject().getComponent<BonusWall>();
            // Counts walls that were knocked down and skips the inactive template that sits among
            // them.
            if (!w || !w->_isDown || !c->gameObject().activeSelf()) continue;
            ++broken;
            // The runner keeps to the left, so wall_0 is the half it hits; the tag of that half is
            // its worth.
            sum += c->find("wall_0")->gameObject().getComponent<ColliderCallback>()->tag;
        }
        EXPECT_EQ(broken, row.walls);
        EXPECT_FLOAT_EQ(main->_rewardRate, rules::wallRate(row.walls - 1));
        // The rate of the last of n walls is (9 + n) / 10, so the payment can be worked out in
        // integers. Four walls give 1.3, and a sum of 6 would pay 6 * 13 / 10 = 7.
        EXPECT_EQ(main->_coinCount, sum * (9 + row.walls) / 10);
        EXPECT_EQ(GlobalData::intByKey("coins", 0), main->_coinCount);
        h->stepSeconds(4.1f);
        ASSERT_EQ(main->_mode, -3);
        // Leaves the success panel through its button handler so that the next row can start a
        // level from a finished one.
        main->onBtnClicked(&main->transform().find("success/btn_next")->gameObject());
        h->step();
    }
}

// A runner that dies in the frame in which it also spent its last pole on a wall has lost, and is paid
// nothing.
TEST_F(KelvorRun, DeathInTheFrameOfTheWinPaysNothing) {
    playLevel(0);
    h->step(10);
    KelvorRunner* runner = player();
    // Sets up a reward of 2 at a rate of 1.5, which would come to 3 coins if the win were counted.
    main->onCoinsAdd(2);
    main->onCoinsRate(1.5f);
    runner->isTouchWall = true;
    runner->die();  // drops every pole: the wall condition holds in the same frame
    h->step();
    // State 4 is the wait after a loss: death takes precedence over the win condition that holds
    // in the same frame.
    EXPECT_EQ(main->_mode, 4);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 0);
    EXPECT_EQ(h->find("Canvas/seal_text"), nullptr);
    h->stepSeconds(4.1f);
    EXPECT_EQ(main->_mode, -4);
    EXPECT_EQ(levelFinishedCount(false), 1);
    EXPECT_EQ(levelFinishedCount(true), 0);
    EXPECT_FLOAT_EQ(Analytics::events().back().score, 0);
}

TEST_F(KelvorRun, LevelSixIsLevelZeroAgain) {
    // The six courses repeat, so index 6 loads level_0 again, while the level number and its label
    // go on counting.
    playLevel(6);
    EXPECT_EQ(main->_level, 6);
    EXPECT_NE(levelParent()->find("level_0"), nullptr);
    EXPECT_EQ(main->levelLabel->text, "Level 7");
}

// Every level can be won by steering along its course and lost by steering into its first magma pool.
struct LevelRoute {
    int level;
    std::vector<KelvorRun::Waypoint> win;
    std::vector<KelvorRun::Waypoint> lose;
};

// Each row holds a level index, a winning route and a losing one. The look-ahead of 2.5 makes
// turns start early: on level 1 the runner at z 10 already aims for z 12.5, halfway from x -1 to x
// 1. From level 1 on, a losing route opens with the same turns as the winning one and then leaves
// it.
const LevelRoute kRoutes[] = {
    {0, {{0, 0}}, {{66, 0}, {70, 1.3f}}},
    {1, {{4, 0}, {6, -1}, {11, -1}, {14, 1}, {44, 1}, {51, 1}, {53, -1}, {70, -1}, {74, 1}, {96, 0}},
     {{4, 0}, {6, -1}, {11, -1}, {14, 1}, {42, 1}, {46, -1}}},
    {2, {{0, 0}, {10, 0}, {13, -0.9f}, {19.5f, -0.9f}, {23, 0.9f}, {78, 0.9f}, {82, -0.9f}, {108, -0.9f}},
     {{0, 0}, {10, 0}, {13, -0.9f}, {30, -0.9f}}},
    {3, {{0, 0}, {10, 0}, {13, -1}, {18.5f, -1}, {21, 1}, {38, 1}, {44, 1.3f}, {70, 1.3f}, {73, -1}, {90, -1}},
     {{0, 0}, {10, 0}, {13, -1}, {18.5f, -1}, {21, 1}, {38, 1}, {44, 1.3f}, {52, 1.3f}, {56, -1.2f}}},
    {4, {{2, 0}, {6, -0.8f}, {10, -0.8f}, {13, 0.8f}, {53, 0.8f}, {56, -0.8f}, {90, -0.8f}, {94, 0.8f}, {112, 0.8f}},
     {{2, 0}, {6, -0.8f}, {22, -0.8f}}},
    {5, {{0, 0}, {10, 0}, {13, -0.8f}, {19.5f, -0.8f}, {22, 0.8f}, {44, 0.8f}, {47, -0.8f}, {67, -0.8f}, {70, 0.8f},
         {88, 0.8f}, {92, -0.8f}, {98, -0.8f}, {102, 0.8f}, {108, 0.8f}, {112, -0.8f}, {130, -0.8f}},
     {{0, 0}, {10, 0}, {13, -0.8f}, {19.5f, -0.8f}, {22, 0.8f}, {25, -0.8f}}},
};

// GoogleTest finds this by argument-dependent lookup and prints the level in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const LevelRoute& route, std::ostream* os) { *os << "level " << route.level; }

class KelvorLevel : public KelvorRun, public ::testing::WithParamInterface<LevelRoute> {};

TEST_P(KelvorLevel, WinnableAlongItsRoute) {
    const LevelRoute& route = GetParam();
    playLevel(route.level);
    ASSERT_NE(levelParent()->find("level_" + std::to_string(route.level)), nullptr);
    int end = run(route.win);
    KelvorRunner* r = player();
    // A runner that gets stuck uses up the frames and returns 2, so the position in the message
    // tells where it stopped.
    EXPECT_EQ(end, -3) << "ended at z " << r->transform().position().z << " x " << r->transform().position().x;
    EXPECT_GT(main->_coinCount, 0);
    EXPECT_EQ(levelFinishedCount(true), 1);
}

TEST_P(KelvorLevel, LostInItsFirstMagmaPool) {
    const LevelRoute& route = GetParam();
    playLevel(route.level);
    int end = run(route.lose);
    KelvorRunner* r = player();
    EXPECT_EQ(end, -4) << "ended at z " << r->transform().position().z << " x " << r->transform().position().x;
    EXPECT_EQ(levelFinishedCount(false), 1);
}

// The generator names each case by its level. GoogleTest needs these names to be unique and made
// of letters, digits and underscores, so two routes for one level would clash.
INSTANTIATE_TEST_SUITE_P(Levels, KelvorLevel, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<LevelRoute>& info) {
                             return "level_" + std::to_string(info.param.level);
                         });

// A level drawn headless: the course, the lava and the runner show.
TEST_F(KelvorRun, ScreenshotOfALevel) {
    engine::testing::OffscreenDrawing drawing;
    if (!drawing.ready()) GTEST_SKIP() << "no offscreen drawing here: " << drawing.error();
    playLevel(0);
    // Runs on until the runner is well into the course, so that road and lava fill the view.
    h->stepUntil([&] { return player()->transform().position().z > 36; }, 600);
    std::shared_ptr<Texture> shot = drawing.capture(*h);
    ASSERT_NE(shot, nullptr);
    ASSERT_TRUE(shot->savePng(engine::testing::screenshotPath(*h, "KELVORRUN_SCREENSHOT", "kelvorrun.png")));
    int lava = 0, road = 0;
    const Color lavaColor = Utils::HexToColor("ff5a1f");
    // Every fourth pixel in both directions is enough for a share of the picture. An image of 540
    // x 960 gives 135 * 240 = 32400 samples, and each colour must then be found more than 1620
    // times.
    for (int y = 0; y < shot->height(); y += 4)
        for (int x = 0; x < shot->width(); x += 4) {
            Color c = shot->getPixel(x, y);
            // The tolerance on each channel leaves room for small shifts in the drawn colour.
            if (std::fabs(c.r - lavaColor.r) < 0.08f && std::fabs(c.g - lavaColor.g) < 0.08f &&
                std::fabs(c.b - lavaColor.b) < 0.08f)
                ++lava;
            if (c.b > c.r + 0.1f && c.b > 0.45f && c.g > 0.4f && c.r > 0.3f) ++road;
        }
    int samples = (shot->width() / 4) * (shot->height() / 4);
    EXPECT_GT(lava, samples / 20) << "the lava sea beside the course";
    EXPECT_GT(road, samples / 20) << "the road ahead";
}

}  // namespace
