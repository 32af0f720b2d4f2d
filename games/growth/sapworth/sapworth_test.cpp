/*
 * Plays the pruning game through its real scene in a headless harness, with pointer events going
 * in and modes, labels, stored values and logged events coming out. The helpers choose a branch in
 * world space, project it to the screen and swipe across it, so cuts take the same path as a
 * player's. play() repeats one pruning strategy until the level is decided, and fixed seeds make
 * the trees repeatable. A new Game is expected to start with empty stored data, whereas reloading
 * the scene inside one Game keeps it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <algorithm>
#include <vector>
#include <optional>

#include "framework/loop/GlobalData.h"
#include <tuple>
#include <string>
#include "games/growth/procedural/Bezier3D.h"
#include "games/growth/procedural/TBranch.h"
#include "games/growth/procedural/TTtree.h"
#include "games/growth/sapworth/Game.h"
#include "games/growth/sapworth/SapworthMain.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace sapworth;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using procedural::TBranch;
using procedural::TTtree;

namespace {

// The pruning game in a headless harness, played with the pointer.
class Game {
public:
    // The types are registered before the scene that uses them is loaded. The single step lets the
    // first set-up run, so tests start in Waiting with a tree and a finish height in place.
    explicit Game(std::uint32_t seed = 1) : h(540, 960, seed) {
        registerGame();
        EXPECT_TRUE(h.load("sapworth/scene")) << h.loadError();
        h.step();
        main = h.component<SapworthMain>("Canvas/controller");
    }
    TTtree* tree() { return main ? main->tree.get() : nullptr; }
    bool until(int mode, int maxFrames) { return h.stepUntil([&] { return main->_mode == mode; }, maxFrames); }
    // Empty when there is no main camera or the point is not in front of it, where a projected
    // position would be meaningless.
    std::optional<Vector2> screenOf(const Vector3& world) {
        engine::Camera* cam = engine::Camera::main();
        if (!cam) return std::nullopt;
        Vector3 s = cam->worldToScreenPoint(world);
        if (s.z <= 0) return std::nullopt;
        return Vector2(s.x, s.y);
    }
    // A short swipe across the branch at fraction t of its line, square to it on screen.
    bool swipeAcross(TBranch& b, float t, float halfLength = 14) {
        auto& pts = b.bezier->points;
        if (pts.size() < 4 || !pts[0] || !pts[3]) return false;
        Vector3 p0 = pts[0]->position(), p3 = pts[3]->position();
        auto s0 = screenOf(p0), s1 = screenOf(p3), at = screenOf(p0 + (p3 - p0) * t);
        if (!s0 || !s1 || !at) return false;
        Vector2 d = *s1 - *s0;
        float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Below one pixel the branch has no usable direction on screen, and the division would
        // blow up.
        if (len < 1) return false;
        // A quarter turn of the unit direction. For d = (30,40) the length is 50 and n is
        // (-0.8,0.6), so with half length 14 the press lands at offset (11.2,-8.4) and the release
        // at (-11.2,8.4).
        Vector2 n(-d.y / len, d.x / len);
        // Press, move and release each get a frame of their own, because the game reads the
        // button's down and up states once per frame.
        h.press(*at - n * halfLength);
        h.step();
        h.moveTo(*at + n * halfLength);
        h.step();
        h.release();
        h.step();
        return true;
    }
    void swipe(Vector2 from, Vector2 to) {
        h.press(from);
        h.step();
        h.moveTo(to);
        h.step();
        h.release();
        h.step();
    }

    engine::testing::Harness h;
    SapworthMain* main = nullptr;
};



// The branch whose tip is highest, and whether `b` lies on the path from the trunk to it.
TBranch* topBranch(TTtree& t) {
    TBranch* best = nullptr;
    float y = -1e9f;
    for (auto& ref : t.branchs) {
        TBranch* b = ref.get();
        if (!b || !b->tree || b->bezier->points.size() < 4 || b->state == TBranch::enState::stop_growing) continue;
        float ty = b->bezier->points[3]->position().y;
        if (ty > y) {
            y = ty;
            best = b;
        }
    }
    return best;
}
// Climbs the transform parents from the top branch. This relies on a branch being placed below the
// one it grew from, and the top branch counts as being on its own path.
bool onLeader(TBranch* b, TBranch* top) {
    for (engine::Transform* t = &top->transform(); t; t = t->parent())
        if (t->gameObject().getComponent<TBranch>() == b) return true;
    return false;
}
float baseY(TBranch* b) { return b->bezier->points[0]->position().y; }

// Screen distance from p to the segment a-b.
float segmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    Vector2 d = b - a;
    float l2 = d.x * d.x + d.y * d.y;
    float t = l2 > 0 ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / l2, 0.0f, 1.0f) : 0;
    Vector2 q = a + d * t - p;
    return std::sqrt(q.x * q.x + q.y * q.y);
}

// Prunes the lowest grown side branch off the path to the highest tip, where a short swipe across it
// stays clear of that path on screen.
bool pruneSide(Game& g) {
    TTtree& t = *g.tree();
    TBranch* top = topBranch(t);
    if (!top) return false;
    std::vector<std::pair<Vector2, Vector2>> leader;
    for (auto& ref : t.branchs) {
        TBranch* b = ref.get();
        if (!b || !b->tree || !onLeader(b, top)) continue;
        auto a = g.screenOf(b->bezier->points[0]->position()), c = g.screenOf(b->bezier->points[3]->position());
        if (a && c) leader.emplace_back(*a, *c);
    }
    TBranch* pick = nullptr;
    for (auto& ref : t.branchs) {
        TBranch* b = ref.get();
        // Skips the trunk, the protected path and branches less than nine tenths grown.
        if (!b || !b->tree || b->iteration == 0 || onLeader(b, top) || b->bezier->percent < 0.9f) continue;
        Vector3 p0 = b->bezier->points[0]->position(), p3 = b->bezier->points[3]->position();
        // The same fraction is passed to swipeAcross below, so the clearance is measured at the
        // place where the swipe will cross.
        auto at = g.screenOf(p0 + (p3 - p0) * 0.3f);
        if (!at) continue;
        float clear = 1e9f;
        for (auto& [a, c] : leader) clear = std::min(clear, segmentDistance(*at, a, c));
        // The swipe reaches 12 pixels to either side of its centre, so a clearance of 30 leaves at
        // least 18 between it and the path.
        if (clear < 30) continue;
        if (!pick || baseY(b) < baseY(pick)) pick = b;
    }
    return pick && g.swipeAcross(*pick, 0.3f, 12);
}
// Cuts the top off the tree: the wrong way to prune.
bool pruneTop(Game& g) {
    TBranch* top = topBranch(*g.tree());
    return top && top->iteration > 0 && top->bezier->percent > 0.5f && g.swipeAcross(*top, 0.25f);
}

// Plays the level from its set-up with `prune` called every half second; the mode it ends in (-3, -4,
// or 2 when neither came within `seconds`).
int play(Game& g, const std::function<bool(Game&)>& prune, float seconds = 120) {
    if (!g.until(2, 60 * 8)) return g.main->_mode;
    int frames = 0;
    while (frames < static_cast<int>(seconds * 60) && g.main->_mode == 2) {
        if (frames % 20 == 0 && prune) prune(g);
        g.h.step();
        ++frames;
    }
    // A loss is held back for a second before its panel shows, so the extra 90 frames let the
    // final mode settle.
    g.h.step(90);
    return g.main->_mode;
}


// The placeholder tells a missing label apart from an empty one.
std::string textAt(Game& g, const char* path) {
    GameObject* o = g.h.scene().findPath(path);
    auto* t = o ? o->getComponent<engine::Text>() : nullptr;
    return t ? t->text : "<none>";
}

// Counts just the active copies, so the hidden template doesn't add to the total.
int rulerMarks(Game& g, std::vector<std::string>* titles = nullptr) {
    GameObject* items = g.h.scene().findPath("world/ui/items");
    int n = 0;
    for (engine::Transform* c : items->transform().children())
        if (c->gameObject().name() == "ruler" && c->gameObject().activeSelf()) {
            ++n;
            if (titles)
                if (auto* t = c->find("title")) titles->push_back(t->gameObject().getComponent<engine::Text>()->text);
        }
    return n;
}

TEST(Sapworth, RatingOfASwipe) {
    const std::tuple<int, int, const char*> cases[] = {
        {30, 60, ""}, {31, 60, "Great!"}, {48, 60, "Great!"}, {49, 60, "Perfect!"}, {60, 60, "Perfect!"},
        {0, 60, ""}, {5, 0, ""}, {5, -3, ""},  // a tree without a branch limit rates nothing
    };
    for (auto [cut, limit, seal] : cases) EXPECT_EQ(SapworthMain::rating(cut, limit), seal) << cut << "/" << limit;
    // 7.25 is exact in binary, so this is a true tie, and it is expected to round to the even
    // digit.
    EXPECT_EQ(SapworthMain::heightText(7.25f), "7.2 M");
    EXPECT_EQ(SapworthMain::heightText(0), "0.0 M");
    engine::Random::initState(4);
    // Level -7 narrows the range to the single value 8, while 5 and 40 share the bounds 8 and 15
    // because the level is capped.
    for (int level : {0, 3, 5, 40, -7}) {
        const int top = std::max(std::min(level, 5) + 10, 9);
        for (int i = 0; i < 200; ++i) {
            float h = SapworthMain::drawHeight(level);
            ASSERT_GE(h, 8);
            ASSERT_LT(h, static_cast<float>(top));
        }
    }
}

// Samples just before and after each delay: 3.9 and 4.1 seconds for growth, then 6.1 for play.
TEST(Sapworth, SetUpShowsTheRulerAndStartsGrowthThenPlay) {
    Game g;
    ASSERT_TRUE(g.main);
    EXPECT_EQ(g.main->_mode, SapworthMain::Waiting);
    const float height = g.main->_heigthOfLevel;
    // Level 0 allows two heights. Both give two marks, since 8/5 + 1 and 9/5 + 1 truncate to 2.
    EXPECT_TRUE(height == 8 || height == 9) << height;
    std::vector<std::string> titles;
    EXPECT_EQ(rulerMarks(g, &titles), 2);
    EXPECT_EQ(titles, (std::vector<std::string>{"0Meters", "5Meters"}));
    EXPECT_EQ(textAt(g, "world/ui/success_line/title"), "FINISH LINE - " + std::to_string(static_cast<int>(height)) + " M");
    EXPECT_FALSE(g.h.scene().findPath("world/ui/highscore_line")->activeSelf()) << "hidden on the first level";
    ASSERT_TRUE(g.tree());
    EXPECT_FALSE(g.tree()->updateFlag);
    g.h.stepSeconds(3.9f);
    EXPECT_FALSE(g.tree()->updateFlag);
    g.h.stepSeconds(0.2f);
    EXPECT_TRUE(g.tree()->updateFlag) << "grows from 4 s";
    EXPECT_EQ(g.main->_mode, SapworthMain::Waiting);
    g.h.stepSeconds(2);
    EXPECT_EQ(g.main->_mode, Playing) << "play from 6 s";
    // The single event is the level start, sent once by the set-up.
    EXPECT_EQ(engine::Analytics::events().size(), 1u);
}

// The restart comes at 3 s, so the old calls fall due at 4 and 6 s and the new ones at 7 and 9 s.
// The checks at about 4.5 and 6.5 s lie after the old calls and before the matching new ones; the
// last, at 9.5 s, follows both.
TEST(Sapworth, ARestartDuringTheStartCancelsTheEarlierDelayedCalls) {
    Game g;
    g.h.stepSeconds(3);
    GameObject* restart = g.h.scene().findPath("Canvas/controller/failed/btn_restart");
    ASSERT_TRUE(restart);
    // The button is passed straight to the controller instead of being tapped on screen.
    g.main->onBtnClicked(restart);
    g.h.step();
    TTtree* fresh = g.tree();
    ASSERT_TRUE(fresh);
    g.h.stepSeconds(1.5f);  // past the first set-up's 4 s
    EXPECT_FALSE(fresh->updateFlag);
    g.h.stepSeconds(2);  // past its 6 s
    EXPECT_EQ(g.main->_mode, SapworthMain::Waiting);
    g.h.stepSeconds(3);
    EXPECT_TRUE(fresh->updateFlag);
    EXPECT_EQ(g.main->_mode, Playing);
}

// Pruning the side branches lets the tree reach the line; topping it keeps it low until it stalls.
TEST(Sapworth, PrunedLevelIsWonAndToppedLevelIsLost) {
    {
        // Both halves use the same seed, so the pruning strategy is what separates the win from
        // the loss.
        Game g(4);
        const float height = g.main->_heigthOfLevel;
        ASSERT_EQ(play(g, pruneSide), WonShown);
        EXPECT_GT(g.tree()->highestY.y, height);
        EXPECT_EQ(GlobalData::intByKey("current_level", 0), 1);
        EXPECT_GE(GlobalData::floatByKey("hight_score", 0), height);
        EXPECT_TRUE(g.h.scene().findPath("Canvas/controller/success")->activeSelf());
        auto events = engine::Analytics::events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, "level_finished");
        EXPECT_TRUE(events.back().won);
        // Cutting goes on after the win.
        engine::Log::clear();
        ASSERT_TRUE(pruneSide(g));
        // The entry is written after a cut on a tree that has not fully stopped, so finding it
        // shows that swipes are still handled in WonShown.
        EXPECT_TRUE(engine::Log::contains("p:"));
    }
    {
        Game g(4);
        ASSERT_EQ(play(g, pruneTop), LostShown);
        EXPECT_LT(g.tree()->highestY.y, g.main->_heigthOfLevel);
        EXPECT_EQ(GlobalData::intByKey("current_level", 0), 0);
        EXPECT_FALSE(g.h.scene().findPath("world/ui")->activeSelf());
        EXPECT_TRUE(g.h.scene().findPath("Canvas/controller/failed")->activeSelf());
        auto events = engine::Analytics::events();
        ASSERT_FALSE(events.empty());
        EXPECT_FALSE(events.back().won);
    }
}

// Sets a height above the line and a full stall by hand, with the tree's updates switched off so
// the values stay put. The next state step sees both conditions at once and the stall has to win;
// 90 frames cover the one-second wait before LostShown.
TEST(Sapworth, ATreeThatStallsAsItReachesTheLineHasLost) {
    Game g;
    ASSERT_TRUE(g.until(Playing, 60 * 8));
    TTtree* t = g.tree();
    t->updateFlag = false;
    t->highestY.y = 100;
    t->isAllBranchStopped = true;
    g.h.step(90);
    EXPECT_EQ(g.main->_mode, LostShown);
}

TEST(Sapworth, ASwipeEndingOnTheUiCutsNothing) {
    Game g;
    ASSERT_TRUE(g.until(Playing, 60 * 8));
    // Gives the trunk time to finish growing, so its percent starts at 1 and a drop below that
    // proves a cut.
    g.h.stepSeconds(4);
    TTtree* t = g.tree();
    TBranch* trunk = t->branchs.front().get();
    Vector3 p0 = trunk->bezier->points[0]->position(), p3 = trunk->bezier->points[3]->position();
    auto at = g.screenOf(p0 + (p3 - p0) * 0.5f);
    ASSERT_TRUE(at);
    GameObject* set = g.h.scene().findPath("Canvas/controller/settings/btn_set");
    auto onUi = g.h.screenPointOf(*set);
    ASSERT_TRUE(onUi);
    engine::Log::clear();
    // Across the trunk, released over the settings button.
    g.swipe(*at - Vector2(60, 0), *onUi);
    // Both checks are needed: no entry means the release was ignored, and the full percent means
    // the trunk is untouched.
    EXPECT_FALSE(engine::Log::contains("p:"));
    EXPECT_FLOAT_EQ(trunk->bezier->percent, 1.0f);
    // The same swipe released beside the tree cuts the trunk.
    g.swipe(*at - Vector2(60, 0), *at + Vector2(60, 0));
    EXPECT_TRUE(engine::Log::contains("p:"));
    EXPECT_LT(trunk->bezier->percent, 1.0f);
}

TEST(Sapworth, NextDrawsANewHeightRestartKeepsItAndTheBestHeightIsKept) {
    Game g(6);
    // A tiny stored best is sure to be beaten by the winning tree, so the value read afterwards
    // comes from this run.
    GlobalData::setFloat("hight_score", 0.5f);
    ASSERT_EQ(play(g, pruneSide), WonShown);
    const float best = GlobalData::floatByKey("hight_score", 0);
    EXPECT_GE(best, g.tree()->highestY.y - 1e-4f);
    const float first = g.main->_heigthOfLevel;
    GameObject* next = g.h.scene().findPath("Canvas/controller/success/btn_next");
    g.h.tap(*g.h.screenPointOf(*next));
    EXPECT_FALSE(g.h.scene().findPath("world/ui")->activeSelf());
    // Just past the four-second wait that "next" puts before the set-up, and well short of the new
    // level's own delays.
    g.h.stepSeconds(4.2f);
    EXPECT_EQ(g.main->_mode, SapworthMain::Waiting);
    EXPECT_EQ(g.main->_level, 1);
    EXPECT_TRUE(g.h.scene().findPath("world/ui/highscore_line")->activeSelf()) << "shown from the second level";
    EXPECT_NEAR(g.h.scene().findPath("world/ui/highscore_line")->transform().localPosition().y, best, 1e-4f);
    const float second = g.main->_heigthOfLevel;
    EXPECT_GE(second, 8);
    // At level 1 the bound is 1 + 10, so the new height is 8, 9 or 10. It may equal the first one,
    // which is why the two are not compared.
    EXPECT_LT(second, 11);
    (void)first;
    GameObject* restart = g.h.scene().findPath("Canvas/controller/failed/btn_restart");
    g.main->onBtnClicked(restart);
    g.h.step();
    EXPECT_EQ(g.main->_heigthOfLevel, second) << "a restart keeps the height";

    // A lower height never lowers the best; the best survives reopening the game.
    g.h.load("sapworth/scene");
    g.h.step();
    EXPECT_EQ(GlobalData::floatByKey("hight_score", 0), best);
    // Far above any finish height, so three seconds of growth can't pass it; a store that wrote
    // without comparing would replace it.
    GlobalData::setFloat("hight_score", 99);
    // The reload builds new objects, so the controller has to be looked up again before it is
    // used.
    g.main = g.h.component<SapworthMain>("Canvas/controller");
    ASSERT_TRUE(g.until(Playing, 60 * 8));
    g.h.stepSeconds(3);
    EXPECT_EQ(GlobalData::floatByKey("hight_score", 0), 99);
}
}  // namespace
