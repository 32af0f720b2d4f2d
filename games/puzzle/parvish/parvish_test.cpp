/*
 * Checks the dividing puzzle at two levels: the chain functions from a table of values, and the
 * running scene through a harness that presses, drags, releases and steps frames. The fixture
 * loads the scene for each test, and its helpers lay out a known board, drag over it and read back
 * the chain, the tray and the formula text. Input reaches the balls only in the Puzzle mode, so
 * tests that chain call dropBalls() first and then replace the random balls with row(). The last
 * test plays seeded random boards, each seed in a harness of its own, with a player that searches
 * for its moves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/loop/GlobalData.h"
#include "framework/helpers/Utils.h"
#include "games/puzzle/parvish/Chain.h"
#include "games/puzzle/parvish/DivideBall.h"
#include "games/puzzle/parvish/Game.h"
#include "games/puzzle/parvish/ParvishMain.h"
#include "platform/core/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"
#include "platform/ui/Text.h"

using namespace engine;
using namespace parvish;

namespace {

// A sign shares the int that holds a ball's number. planMove() tells the two apart by number > 0,
// so this value must not be positive.
constexpr int S = kSign;

// Division runs from left to right on integers: 16, 2, 2, 4 gives 16, 8, 4, 1, and 4 by 8 gives 0.
// A trailing sign leaves the value alone, so 64, 2 and a sign is still 32, but the formula then
// shows no result.
TEST(ParvishChain, ValueAndFormula) {
    struct Case {
        std::vector<int> chain;
        long long value;
        const char* formula;
    };
    // The literals are split after the division sign because a hex escape swallows each hex digit
    // that follows it: a "2" written directly after \xB7 would become part of the escape.
    const Case cases[] = {
        {{}, 0, ""},
        {{S}, 0, "\xC3\xB7"},
        {{8}, 8, "8"},
        {{8, S}, 8, "8\xC3\xB7"},
        {{8, S, 2}, 4, "8\xC3\xB7" "2=4"},
        {{4, S, 8}, 0, "4\xC3\xB7" "8=0"},
        {{2, S, 2}, 1, "2\xC3\xB7" "2=1"},
        {{16, S, 2, S, 2, S, 4}, 1, "16\xC3\xB7" "2\xC3\xB7" "2\xC3\xB7" "4=1"},
        {{S, 8, S, 2}, 0, "\xC3\xB7" "8\xC3\xB7" "2=0"},  // begins with a sign: no value
        {{64, S, 2, S}, 32, "64\xC3\xB7" "2\xC3\xB7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chainValue(c.chain), c.value) << c.formula;
        EXPECT_EQ(formulaText(c.chain), c.formula);
    }
    EXPECT_TRUE(sameKind(2, 64));
    EXPECT_TRUE(sameKind(S, S));
    EXPECT_FALSE(sameKind(2, S));
}

class ParvishScene : public ::testing::Test {
protected:
    // The types must be registered before the scene that uses them is loaded. The single step lets
    // the level loop finish its set-up, so tests start in mode 2, where the first tap is awaited.
    void SetUp() override {
        registerGame();
        ASSERT_TRUE(h.load("parvish/scene")) << h.loadError();
        main = h.component<ParvishMain>("Canvas/controller");
        ASSERT_NE(main, nullptr);
        h.step();
    }

    // The first tap drops the ten balls; the puzzle takes input after its 2 s wait.
    void dropBalls() {
        // The 3 s cover the ten drops at kBallInterval (0.1 s each) as well as the wait before
        // input. A failed ASSERT here leaves only this helper, not the calling test.
        h.tap({270, 480});
        ASSERT_EQ(main->_mode, ParvishMain::Puzzle);
        h.stepSeconds(3.0f);
        ASSERT_EQ(main->balls().size(), 10u);
    }

    // Replaces the tray's balls by a row of the given numbers, left to right, touching, settled.
    std::vector<DivideBall*> row(const std::vector<int>& numbers) {
        // The dropped balls have to go first, or balls() would list them together with the row.
        Utils::DestroyAllChildren(main->ball_parent.get(), true);
        std::vector<DivideBall*> out;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            GameObject* g = main->createBall(numbers[i]);
            // Rows of three that turn at the walls, so each ball touches the one before it.
            int col = static_cast<int>(i % 3), line = static_cast<int>(i / 3);
            if (line % 2 == 1) col = 2 - col;
            // Neighbours start 0.445 apart in a line and 0.45 between lines, both under
            // kTouchDistance (0.5), while a ball two columns away is 0.89 off and does not touch.
            // With four balls, index 2 is at x 0.44, and index 3 turns to column 2 and lies right
            // above it.
            g->transform().setPosition(Vector3(-0.45f + 0.445f * static_cast<float>(col), 0.3f + 0.45f * static_cast<float>(line), 0));
            out.push_back(g->getComponent<DivideBall>());
        }
        // The balls are physical bodies, so they get time to come to rest before their positions
        // are used for a drag.
        h.stepSeconds(1.5f);
        return out;
    }

    Vector2 at(const DivideBall* b) { return *h.screenPointOf(b->gameObject()); }

    // Presses on the first ball, moves over the others one frame each; releases when asked.
    void chainOver(const std::vector<DivideBall*>& path, bool releaseAtEnd = true) {
        h.press(at(path.front()));
        h.step();
        // The position is read just before each move, so a ball that has shifted since the press
        // is still hit. The frame after each move lets the game see the pointer on that ball
        // before it goes on.
        for (std::size_t i = 1; i < path.size(); ++i) {
            h.moveTo(at(path[i]));
            h.step();
        }
        if (releaseAtEnd) {
            h.release();
            h.step();
        }
    }

    std::vector<int> chainNumbers() {
        std::vector<int> n;
        for (DivideBall* b : main->chain()) n.push_back(b->number);
        return n;
    }
    // Sorted so that expectations do not depend on the order of the children. A sign sorts before
    // the numbers, which is why expected lists begin with S.
    std::vector<int> trayNumbers() {
        std::vector<int> n;
        for (DivideBall* b : main->balls()) n.push_back(b->number);
        std::sort(n.begin(), n.end());
        return n;
    }
    std::string formula() { return main->_formulaText ? main->_formulaText->text : "<none>"; }
    Color colorOf(DivideBall* b) { return b->getComponent<Renderer>()->sharedMaterial()->color(); }
    bool shown(const char* panel) { return h.scene().findPath(std::string("Canvas/controller/") + panel)->activeSelf(); }

    engine::testing::Harness h;
    ParvishMain* main = nullptr;
};

TEST_F(ParvishScene, FirstTapDropsFiveSignsAndFiveNumbers) {
    EXPECT_EQ(main->_mode, 2);
    EXPECT_EQ(h.component<Text>("Canvas/controller/level")->text, "Level 1");
    // The start event is sent during set-up, before any tap.
    ASSERT_EQ(Analytics::events().size(), 1u);
    EXPECT_EQ(Analytics::events()[0].kind, "level_started");
    dropBalls();
    int signs = 0;
    for (DivideBall* b : main->balls()) {
        if (b->number == S) {
            ++signs;
            continue;
        }
        // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4.
        // Together with the range this admits exactly the preset numbers 2 to 64.
        EXPECT_TRUE(b->number >= 2 && b->number <= 64 && (b->number & (b->number - 1)) == 0) << b->number;
        EXPECT_LT(b->transform().position().y, 1.9f) << "settled in the tray";
    }
    EXPECT_EQ(signs, 5);
}

// Covers the outcomes of a release by chain value: above 1 leaves one ball, 1 leaves none, and 0
// changes nothing.
TEST_F(ParvishScene, ReleaseReplacesTheChainByItsResult) {
    dropBalls();
    // 8 ÷ 2: a ball 4 takes the place of the "2"; the other sign stays.
    std::vector<DivideBall*> r = row({8, S, 2, S});
    // Copied before the release, because the release destroys this ball and the pointers in r to
    // chained balls must not be used afterwards.
    Vector3 last = r[2]->transform().position();
    chainOver({r[0], r[1], r[2]}, false);
    EXPECT_EQ(formula(), "8\xC3\xB7" "2=4");
    EXPECT_EQ(colorOf(r[0]), Utils::HexToColor("FF7800"));
    EXPECT_EQ(colorOf(r[3]), Utils::HexToColor("0097FF"));
    h.release();
    h.step();
    EXPECT_EQ(trayNumbers(), (std::vector<int>{S, 4}));
    EXPECT_EQ(formula(), "");
    // The new ball is a physical body and may have moved in the frame since it appeared, hence a
    // tolerance instead of an exact position.
    for (DivideBall* b : main->balls())
        if (b->number == 4) EXPECT_LT(distance(b->transform().position(), last), 0.3f);

    // 2 ÷ 2 has the value 1: the three balls go and nothing comes.
    r = row({2, S, 2});
    chainOver(r);
    EXPECT_TRUE(main->balls().empty());

    // 4 ÷ 8 has the value 0: the release leaves the board as it was.
    r = row({4, S, 8});
    chainOver(r, false);
    EXPECT_EQ(formula(), "4\xC3\xB7" "8=0");
    h.release();
    h.step();
    EXPECT_EQ(trayNumbers(), (std::vector<int>{S, 4, 8}));
    for (DivideBall* b : main->balls()) EXPECT_EQ(colorOf(b), Utils::HexToColor("0097FF"));

    // A single number with a trailing sign uses the sign up.
    r = row({16, S});
    // The chain of 16 and a sign has the value 16, so a ball 16 comes back and only the sign is
    // gone.
    chainOver(r);
    EXPECT_EQ(trayNumbers(), (std::vector<int>{16}));
}

// A ball joins only if it is of the other kind, touches the last ball and the chain's value is
// still at least 1. For 4, sign, 8, sign the value goes 4, 4, 0, so the last sign is refused. A
// leading sign has the value 0 from the start.
TEST_F(ParvishScene, ChainGrowsOnlyByTouchingBallsOfTheOtherKindWhileItsValueHolds) {
    dropBalls();
    struct Case {
        std::vector<int> board;
        std::vector<int> path;  // indexes into the row, in drag order
        std::vector<int> chain;
        const char* why;
    };
    const Case cases[] = {
        {{8, S, 2, S}, {0, 1, 2, 3}, {8, S, 2, S}, "alternating touching balls"},
        {{8, 2, S}, {0, 1}, {8}, "same kind"},
        {{8, 2, S}, {0, 2}, {8}, "not touching the last ball"},
        {{4, S, 8, S}, {0, 1, 2, 3}, {4, S, 8}, "value 0 takes nothing more"},
        {{S, 8, S}, {0, 1, 2}, {S}, "a chain that begins with a sign never grows"},
        {{8, S, 2, S}, {0, 1, 2, 1}, {8, S}, "dragging back cuts the chain after that ball"},
    };
    for (const Case& c : cases) {
        std::vector<DivideBall*> r = row(c.board);
        std::vector<DivideBall*> path;
        for (int i : c.path) path.push_back(r[static_cast<std::size_t>(i)]);
        chainOver(path, false);
        EXPECT_EQ(chainNumbers(), c.chain) << c.why;
        // The chain must be released before the next case, so that its first press begins a new
        // one.
        h.release();
        h.step();
    }
}

TEST_F(ParvishScene, APressOverTheUiNeitherChainsNorWins) {
    dropBalls();
    // One ball is already a won board, so the press on the button would end the level if presses
    // over the UI counted.
    row({8});
    GameObject* set = h.find("btn_set");
    ASSERT_NE(set, nullptr);
    h.press(*h.screenPointOf(*set));
    h.step(5);
    EXPECT_FALSE(main->_touchDownFlag);
    EXPECT_EQ(main->_mode, ParvishMain::Puzzle);
    h.release();
    h.step();
    // The next press off the UI finds one ball left and wins a second later.
    h.press({270, 700});
    h.step();
    EXPECT_EQ(main->_mode, 3);
    h.release();
    h.stepSeconds(1.2f);
    EXPECT_EQ(main->_mode, -3);
    EXPECT_TRUE(shown("success"));
    EXPECT_EQ(GlobalData::intByKey("current_level"), 1);
    ASSERT_EQ(Analytics::events().size(), 2u);
    EXPECT_TRUE(Analytics::events()[1].won);
    EXPECT_EQ(Analytics::events()[1].score, 0);
}

TEST_F(ParvishScene, RestartCancelsTheBallsStillToDrop) {
    h.tap({270, 480});
    // At 0.1 s per ball only a few of the ten are out by now. The 2 s after the restart are longer
    // than the remaining drops would take, so a drop that was not cancelled would show up in the
    // empty tray.
    h.stepSeconds(0.35f);
    EXPECT_LT(main->balls().size(), 10u);
    main->_mode = 1;  // the settings panel's "btn_restart"
    h.stepSeconds(2.0f);
    EXPECT_EQ(main->_mode, 2);
    EXPECT_TRUE(main->balls().empty());
    dropBalls();
}

// A scripted player: tries every chain the rules allow from the board as it lies and takes the one that
// clears the most balls while signs stay at least one fewer than numbers, so the board stays solvable.
bool planMove(ParvishMain& m, std::vector<DivideBall*>& out) {
    std::vector<DivideBall*> all = m.balls();
    int numbers = 0, signs = 0;
    // The conditional picks the counter and the addition goes to that one.
    for (DivideBall* b : all) (b->number > 0 ? numbers : signs) += 1;
    auto touching = [](DivideBall* a, DivideBall* b) {
        // The 5% margin, 0.475 instead of 0.5, keeps a planned pair touching even if the balls
        // shift a little during the drag.
        return distance(a->transform().position(), b->transform().position()) < ParvishMain::kTouchDistance * 0.95f;
    };
    int best = 0;
    std::vector<DivideBall*> chain;
    // Depth-first search over chains: each call rates the current chain, then tries each ball that
    // may follow. It is a std::function because the lambda has to call itself.
    std::function<void()> grow = [&] {
        std::vector<int> n;
        for (DivideBall* b : chain) n.push_back(b->number);
        long long value = chainValue(n);
        if (chain.size() >= 2 && value > 0) {
            int k = 0, j = 0;
            for (int x : n) (x > 0 ? k : j) += 1;
            // With 5 numbers and 5 signs, the chain 8, sign, 2 has k = 2, j = 1 and the value 4: 5
            // - 2 + 1 = 4 numbers and 4 signs remain, and 3 - 1 = 2 balls are cleared. A value of
            // 1 brings no ball back, so 2, sign, 2 clears all 3.
            int numbersAfter = numbers - k + (value > 1 ? 1 : 0), signsAfter = signs - j;
            int cleared = static_cast<int>(chain.size()) - (value > 1 ? 1 : 0);
            // Joining n numbers takes n - 1 signs between them, so a move that leaves fewer is
            // passed over unless it ends the board.
            bool solvable = numbersAfter + signsAfter < 2 || signsAfter >= numbersAfter - 1;
            // The strict comparison keeps the first of equally good chains. Without a suitable
            // move, out keeps its old content, so callers must check the result first.
            if (solvable && cleared > best) {
                best = cleared;
                out = chain;
            }
        }
        // The game lets nothing join a chain of value 0, so this branch ends here.
        if (value < 1) return;
        for (DivideBall* b : all)
            if (std::find(chain.begin(), chain.end(), b) == chain.end() && !sameKind(b->number, chain.back()->number) &&
                touching(chain.back(), b)) {
                // The ball is taken off again after the recursion, so the chain is as it was when
                // the next candidate is tried.
                chain.push_back(b);
                grow();
                chain.pop_back();
            }
    };
    // Only numbers are tried as a start, because a chain that begins with a sign cannot grow.
    for (DivideBall* a : all)
        if (a->number > 0) {
            chain = {a};
            grow();
        }
    return best > 0;
}

// A scripted player plays boards of several seeds to a win; a board it cannot finish (two balls that
// never touch, numbers cut off from every sign) it restarts from the settings panel, as a player would.
TEST_F(ParvishScene, ScriptedPlayersFinishRandomBoards) {
    // The check of current_level at the end expects 1 for each seed, so it relies on every new
    // harness starting from unplayed progress.
    for (std::uint32_t seed : {1u, 2u, 3u, 7u, 23u, 99u}) {
        engine::testing::Harness g(540, 960, seed);
        ASSERT_TRUE(g.load("parvish/scene"));
        auto* m = g.component<ParvishMain>("Canvas/controller");
        auto tapObject = [&](const char* name) {
            GameObject* o = g.find(name);
            ASSERT_NE(o, nullptr) << name;
            g.tap(*g.screenPointOf(*o));
        };
        g.step();
        int boards = 0;
        // Mode -3 is the finished win. Six boards is the limit, so a seed that keeps producing
        // stuck boards fails instead of looping forever.
        while (m->_mode != -3 && boards < 6) {
            ++boards;
            g.tap({270, 480});
            g.stepSeconds(3.0f);
            ASSERT_EQ(m->balls().size(), 10u);
            std::vector<DivideBall*> path;
            while (m->balls().size() >= 2 && planMove(*m, path)) {
                g.press(*g.screenPointOf(path[0]->gameObject()));
                g.step();
                for (std::size_t i = 1; i < path.size(); ++i) {
                    g.moveTo(*g.screenPointOf(path[i]->gameObject()));
                    g.step();
                }
                // Compared before the release: a ball that was missed or refused makes the chain
                // shorter than planned and shows that planner and game disagree on the rules.
                ASSERT_EQ(m->chain().size(), path.size()) << "seed " << seed;
                g.release();
                // The next plan reads positions, so the new ball and those around it must settle
                // first.
                g.stepSeconds(1.5f);
            }
            // No move was found with two or more balls left. The restart must empty the tray and
            // return to mode 2, since the next round begins with the tap that drops new balls.
            if (m->balls().size() >= 2) {
                tapObject("btn_set");
                g.stepSeconds(1.0f);
                tapObject("btn_restart");
                g.step();
                ASSERT_EQ(m->_mode, 2);
                ASSERT_TRUE(m->balls().empty());
                continue;
            }
            // The win is noticed on a press off the UI, not on the release that cleared the board.
            // The wait then takes the mode to -3, which ends the loop.
            g.tap({270, 700});
            g.stepSeconds(1.2f);
        }
        EXPECT_EQ(m->_mode, -3) << "seed " << seed << " after " << boards << " boards";
        EXPECT_EQ(GlobalData::intByKey("current_level"), 1);
    }
}

}  // namespace
