#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/helpers/Utils.h"
#include "framework/loop/GlobalData.h"
#include "framework/motion/AnimatorUpdate.h"
#include "games/growth/murrelin/DropCreator.h"
#include "games/growth/murrelin/FluidDrop.h"
#include "games/growth/murrelin/FluidRunner.h"
#include "games/growth/murrelin/Game.h"
#include "games/growth/murrelin/MurrelinMain.h"
#include "games/growth/murrelin/SplashDrop.h"
#include "games/growth/procedural/FluidJelly.h"
#include "games/growth/procedural/FluitInjecter.h"
#include "platform/core/GameObject.h"
#include "platform/animation/Animator.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/render/Texture.h"
#include "platform/testing/GameTest.h"
#include "platform/testing/Harness.h"

using namespace murrelin;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::testing::Harness;

namespace {

TEST(MurrelinRules, TimeText) {
    const std::pair<float, const char*> cases[] = {{60, "1m 0s"}, {59.9f, "59s"}, {75, "1m 15s"}, {0, "0s"},
                                                   {45, "45s"},   {-3, "0s"},     {125.5f, "2m 5s"}};
    for (auto [s, text] : cases) EXPECT_EQ(MurrelinMain::formatTime(s), text) << s;
    EXPECT_EQ(MurrelinMain::formatTime(std::numeric_limits<float>::quiet_NaN()), "0s");
}

TEST(MurrelinRules, PedestalShare) {
    struct Case {
        int pedestals, runners;
        std::vector<int> owners;
    };
    const Case cases[] = {
        {7, 3, {0, 0, 1, 1, 2, 2, 2}},
        {2, 3, {2, 2}},  // fewer pedestals than runners: all to the last one
        {6, 2, {0, 0, 0, 1, 1, 1}},
        {3, 0, {-1, -1, -1}},  // no runners: nobody
    };
    for (const Case& c : cases)
        for (int i = 0; i < c.pedestals; ++i)
            EXPECT_EQ(MurrelinMain::pedestalOwner(i, c.pedestals, c.runners), c.owners[static_cast<std::size_t>(i)])
                << c.pedestals << "/" << c.runners << " #" << i;
}

// The race in a headless harness, played with the pointer.
class Race : public ::testing::Test {
protected:
    void SetUp() override { registerGame(); }

    void start(int level, std::uint32_t seed = 3) {
        h = std::make_unique<Harness>(540, 960, seed);
        GlobalData::setInt("current_level", level);
        ASSERT_TRUE(h->load("murrelin/scene")) << h->loadError();
        h->step();
        main = h->component<MurrelinMain>("Canvas/controller");
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(main->_mode, MurrelinMain::Ready);
    }
    FluidRunner* player() { return main->player(); }
    StableFluids::FluidJelly* jelly() {
        GameObject* g = h->find("world/level_parent/level/pool/jelly");
        return g ? g->getComponent<StableFluids::FluidJelly>() : nullptr;
    }
    // Texels of the jelly well covered with dye near `c`.
    int dyedTexels(engine::Color c) {
        std::vector<engine::Color> dye;
        jelly()->solver()->readDye(dye);
        int n = 0;
        for (const engine::Color& t : dye)
            if (t.a > 0.3f && std::abs(t.r / t.a - c.r) + std::abs(t.g / t.a - c.g) + std::abs(t.b / t.a - c.b) < 0.3f) ++n;
        return n;
    }
    std::string clock() { return engine::testing::textAt(*h, "world/level_parent/level/ui/title"); }
    Vector2 centre() const { return Vector2(270, 480); }

    // The first press starts the race.
    void go() {
        h->press(centre());
        h->step();
    }
    // Steers the player's runner toward a ground point by holding the pointer off the press point.
    void steerTo(const Vector3& target) {
        Vector3 d = target - player()->transform().position();
        Vector2 dir(d.x, d.z);
        float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        if (len < 0.3f) {
            letGo();
            return;
        }
        if (!held_) {
            h->press(centre());
            h->step();
            held_ = true;
        }
        h->moveTo(centre() + dir * (120.0f / len));
    }
    void letGo() {
        if (held_) h->release();
        held_ = false;
    }
    // A scripted player that fetches the nearest drop of its colour and pours each one at once at the
    // nearest point inside the pool, until the race is over.
    void playWell() {
        while (main->_mode == MurrelinMain::Racing) {
            FluidRunner* p = player();
            const Vector3 at = p->transform().position();
            std::vector<FluidDrop*> drops = FluidDrop::dropsOf(p->colorType);
            Vector3 target = at;
            if (p->tank() > 0.05f || drops.empty()) {
                const float in = 4.0f - 1.6f;
                target = Vector3(std::clamp(at.x, -in, in), 0, std::clamp(at.z, -in, in));
            } else {
                float best = 1e9f;
                for (FluidDrop* d : drops) {
                    float dist = glm::length(d->transform().position() - at);
                    if (dist < best) best = dist, target = d->transform().position();
                }
            }
            steerTo(target);
            h->step();
        }
        letGo();
    }
    std::string scores() {
        std::string s;
        for (FluidRunner* r : main->runners()) s += std::to_string(r->score) + " ";
        return s;
    }
    int finish(int maxFrames = 60 * 10) {
        h->stepUntil([&] { return main->_mode == WonShown || main->_mode == LostShown; }, maxFrames);
        return main->_mode;
    }

    std::unique_ptr<Harness> h;
    MurrelinMain* main = nullptr;
    bool held_ = false;
};

TEST_F(Race, SetUpOfEveryLevel) {
    const int runnerCount[] = {2, 3, 4};
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        start(level);
        auto runners = main->runners();
        ASSERT_EQ(static_cast<int>(runners.size()), runnerCount[level]);
        EXPECT_FALSE(runners[0]->autoRun);
        for (std::size_t i = 1; i < runners.size(); ++i) EXPECT_TRUE(runners[i]->autoRun);
        EXPECT_EQ(clock(), "1m 0s");
        EXPECT_EQ(engine::testing::textAt(*h, "Canvas/controller/level"), "Level " + std::to_string(level + 1));
        // Each runner wears its colour; the pedestals are shared out, each with a drop of its runner's colour.
        for (FluidRunner* r : runners) {
            EXPECT_EQ(r->injecterColor, Utils::colorByIndex(r->colorType));
            EXPECT_EQ(r->injecter->color, r->injecterColor);
        }
        GameObject* lvl = h->find("world/level_parent/level");
        auto pedestals = lvl->getComponentsInChildren<DropCreator>();
        for (DropCreator* d : pedestals) {
            bool owned = false;
            for (FluidRunner* r : runners) owned = owned || r->colorType == d->colorType;
            EXPECT_TRUE(owned);
            ASSERT_NE(d->transform().find("drop"), nullptr);
        }
        EXPECT_EQ(FluidDrop::s_drops.size(), pedestals.size());
        // Score bars, one per runner in the runners' order.
        GameObject* list = h->find("Canvas/controller/score_list");
        ASSERT_EQ(list->transform().childCount(), static_cast<int>(runners.size()));
        EXPECT_EQ(engine::testing::textAt(*h, "Canvas/controller/score_list/player/title"), "You");
        ASSERT_NE(jelly(), nullptr);
        EXPECT_FALSE(jelly()->mouseTestEnabled);
    }
}

TEST_F(Race, ClockRunsFromTheFirstPress) {
    start(0);
    h->step(30);
    EXPECT_EQ(main->_mode, MurrelinMain::Ready);
    EXPECT_EQ(clock(), "1m 0s");
    go();
    EXPECT_EQ(main->_mode, MurrelinMain::Racing);
    EXPECT_EQ(clock(), "59s");
    for (FluidRunner* r : main->runners())
        if (r->autoRun) {
            EXPECT_NE(r->_mode, FluidRunner::Stopped);
        }
}

TEST_F(Race, ComputerRunnerFetchesDropsAndPours) {
    start(0);
    go();
    h->release();
    FluidRunner* rival = main->runners()[1];
    const float before = rival->score;
    h->stepSeconds(18);
    EXPECT_GT(rival->score, before + 1.0f);
    // Its colour is on the jelly.
    EXPECT_GT(dyedTexels(rival->injecterColor), 40);
}

// Every level, won by a player who fetches and pours and lost by one who only starts the race. The races
// are cut to 20 s to keep the sanitizer runs short; the clock and the podium run as in a full race.
class RaceLevel : public Race, public ::testing::WithParamInterface<int> {};

TEST_P(RaceLevel, WonByAGoodPlayer) {
    const int level = GetParam();
    start(level, 7 + static_cast<std::uint32_t>(level));
    go();
    main->_leftTime = 20;
    playWell();
    EXPECT_EQ(clock(), "0s");
    EXPECT_EQ(finish(), WonShown) << scores();
    EXPECT_EQ(GlobalData::intByKey("current_level", 0), level + 1);
    EXPECT_EQ(engine::testing::countFinished(true), 1);
    // The winner stands on the top stage.
    EXPECT_EQ(player()->transform().parent()->gameObject().name(), "stage_0");
}

TEST_P(RaceLevel, LostByAnIdlePlayer) {
    const int level = GetParam();
    start(level, 7 + static_cast<std::uint32_t>(level));
    go();
    h->release();
    main->_leftTime = 20;
    h->stepUntil([&] { return main->_mode != MurrelinMain::Racing; }, 60 * 21);
    EXPECT_EQ(finish(), LostShown) << scores();
    EXPECT_EQ(GlobalData::intByKey("current_level", 0), level);
    EXPECT_EQ(engine::testing::countFinished(false), 1);
}
INSTANTIATE_TEST_SUITE_P(Levels, RaceLevel, ::testing::Values(0, 1, 2));

TEST_F(Race, ScoreOrderAndPodium) {
    start(2);
    go();
    auto runners = main->runners();
    const float scores[] = {3, 9, 1, 5};
    for (std::size_t i = 0; i < runners.size(); ++i) runners[i]->score = scores[i];
    auto sorted = MurrelinMain::sortList(runners);
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0], runners[1]);
    EXPECT_EQ(sorted[1], runners[3]);
    EXPECT_EQ(sorted[2], runners[0]);
    EXPECT_EQ(sorted[3], runners[2]);
    // Time over: the runners go to their stages by score, and the rival on top wins the race.
    main->_leftTime = 0.01f;
    for (std::size_t i = 0; i < runners.size(); ++i) runners[i]->injecter->amount = 0;
    h->step();
    for (std::size_t i = 0; i < runners.size(); ++i) runners[i]->score = scores[i];
    EXPECT_EQ(finish(), LostShown);
    for (std::size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(sorted[i]->transform().parent()->gameObject().name(), "stage_" + std::to_string(i));
    auto* dancer = sorted[0]->getComponent<AnimatorUpdate>();
    ASSERT_TRUE(dancer->animator);
    EXPECT_EQ(dancer->animator->getInteger("state"), AnimatorUpdate::DANCE);
}

TEST_F(Race, BumpSpillsTheLessFullTank) {
    start(0);
    FluidRunner* a = main->runners()[0];
    FluidRunner* b = main->runners()[1];
    // Equal tanks: nothing spills.
    a->injecter->amount = b->injecter->amount = 1.7f;
    engine::Collision hit;
    hit.gameObject = &b->gameObject();
    a->onCollisionEnter(hit);
    EXPECT_FLOAT_EQ(a->tank(), 1.7f);
    // Bumped by a fuller runner: 1.7 s spills as 3 splashes of its colour and the tank is empty.
    b->injecter->amount = 2.5f;
    a->onCollisionEnter(hit);
    EXPECT_EQ(a->tank(), 0);
    EXPECT_EQ(a->_currAmount, 0);
    auto splashes = h->find("world/level_parent/level")->getComponentsInChildren<SplashDrop>();
    ASSERT_EQ(splashes.size(), 3u);
    for (SplashDrop* s : splashes) EXPECT_EQ(s->color, a->injecterColor);
    // The fuller one keeps its dye.
    hit.gameObject = &a->gameObject();
    b->onCollisionEnter(hit);
    EXPECT_FLOAT_EQ(b->tank(), 2.5f);
    // The splashes fall, leave stains and are gone.
    h->stepSeconds(2);
    EXPECT_TRUE(h->find("world/level_parent/level")->getComponentsInChildren<SplashDrop>().empty());
}

TEST_F(Race, DropsGoOnlyToTheirColourAndComeBack) {
    start(0);
    FluidRunner* p = player();
    FluidRunner* rival = main->runners()[1];
    std::vector<FluidDrop*> mine = FluidDrop::dropsOf(p->colorType);
    ASSERT_FALSE(mine.empty());
    FluidDrop* d = mine[0];
    engine::Ref<FluidDrop> ref(d);
    auto* trigger = d->getComponent<engine::Collider>();
    ASSERT_NE(trigger, nullptr);
    // Another colour's runner leaves it where it is.
    d->onTriggerEnter(*rival->getComponent<engine::Collider>());
    EXPECT_EQ(FluidDrop::dropsOf(p->colorType).size(), mine.size());
    // Its own runner takes it: off the list at once, one second of dye when it arrives, then gone.
    const float tank = p->tank();
    d->onTriggerEnter(*p->getComponent<engine::Collider>());
    EXPECT_EQ(FluidDrop::dropsOf(p->colorType).size(), mine.size() - 1);
    h->stepSeconds(1);
    EXPECT_FALSE(ref);
    EXPECT_FLOAT_EQ(p->tank(), tank + 1);
    // The tank's shown level follows the content.
    h->stepSeconds(1.5f);
    EXPECT_NEAR(p->_currAmount, p->tank(), 1e-4f);
    // The pedestal puts a new drop on itself within ten seconds.
    h->stepSeconds(10);
    EXPECT_EQ(FluidDrop::dropsOf(p->colorType).size(), mine.size());
}

TEST_F(Race, IdleComputerRunnerKeepsSeeking) {
    start(0);
    FluidRunner* rival = main->runners()[1];
    for (FluidDrop* d : FluidDrop::dropsOf(rival->colorType)) engine::destroyImmediate(&d->gameObject());
    for (DropCreator* c : h->find("world/level_parent/level")->getComponentsInChildren<DropCreator>()) c->setEnabled(false);
    rival->injecter->amount = 0;
    go();
    for (int k = 0; k < 5; ++k) {
        h->step();
        EXPECT_EQ(rival->_mode, FluidRunner::Seek);
    }
}

TEST_F(Race, Screenshot) {
    engine::testing::OffscreenDrawing drawing;
    if (!drawing.ready()) GTEST_SKIP() << drawing.error();
    start(2, 5);
    // The GPU passes, even where "auto" would pick the CPU solver for a software rasteriser.
    StableFluids::FluidJelly* j = jelly();
    ASSERT_NE(j, nullptr);
    j->setSolver(StableFluids::makeFluidSolver(j->grid(), "gpu", j->_compute, j->_shader));
    ASSERT_STREQ(j->solver()->name(), "gpu");
    go();
    h->release();
    h->stepSeconds(14);
    auto shot = drawing.capture(*h);
    ASSERT_NE(shot, nullptr);
    shot->savePng(engine::testing::screenshotPath(*h, "MURRELIN_SCREENSHOT", "murrelin.png"));
    // Dye of the rivals' colours shows on the pool in the picture.
    int dyed = 0;
    for (int y = 0; y < shot->height(); y += 4)
        for (int x = 0; x < shot->width(); x += 4) {
            engine::Color c = shot->getPixel(x, y);
            for (FluidRunner* r : main->runners())
                if (r->autoRun && std::abs(c.r - r->injecterColor.r) + std::abs(c.g - r->injecterColor.g) +
                                          std::abs(c.b - r->injecterColor.b) < 0.25f)
                    ++dyed;
        }
    EXPECT_GT(dyed, 20);
}

}  // namespace
