/*
 * Checks the sticker puzzle on two levels. The rule tests call the plain functions with scripted
 * draws; the scene tests load the real scene in a harness, tap flaps at their screen positions and
 * step time forward, then read stack order, open flags, loop mode, stored level and analytics
 * events. The fixture's load stores the wanted level before loading, because the scene reads it
 * when it builds. Mode 2 is the state in which the tests expect a level ready for play.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/loop/GlobalData.h"
#include "games/puzzle/decalmo/DecalmoMain.h"
#include "games/puzzle/decalmo/DecalmoRules.h"
#include "games/puzzle/decalmo/Game.h"
#include "games/puzzle/decalmo/Sticker.h"
#include "platform/core/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"

using namespace engine;
using namespace decalmo;

namespace {

TEST(DecalmoRules, PieceCountByLevel) {
    struct Case {
        int level;
        std::vector<int> draws;
        int pieces;
        int drawsTaken;
    };
    // On fifth levels from 10 on the first draw is taken but has no effect: level 14 with draws 99
    // and 50 gives 4 pieces, since only the second draw counts and 50 is not above 50.
    const Case cases[] = {
        {0, {}, 3, 0},       {3, {}, 3, 0},       {4, {}, 4, 0},       {8, {}, 3, 0},       {9, {}, 4, 0},
        {10, {51}, 4, 1},    {10, {50}, 3, 1},    {14, {0, 51}, 5, 2}, {14, {99, 50}, 4, 2}, {29, {0, 99}, 5, 2},
        {30, {51}, 4, 1},    {34, {0, 51}, 6, 2}, {34, {0, 50}, 5, 2}, {1000, {7}, 3, 1},
    };
    for (const Case& c : cases) {
        std::size_t taken = 0;
        // at() throws when the function asks for more draws than the case lists, and the count
        // checked below catches one that asks for fewer.
        int pieces = pieceCountByLevel(c.level, [&] { return c.draws.at(taken++); });
        EXPECT_EQ(pieces, c.pieces) << "level " << c.level;
        EXPECT_EQ(static_cast<int>(taken), c.drawsTaken) << "level " << c.level;
    }
    // Three stickers are 120 degrees apart from -90, giving -90, 30 and 150; other counts start at
    // 0, so the last of five is at 72 * 4 = 288.
    EXPECT_EQ(stickerAngle(3, 0), -90);
    EXPECT_EQ(stickerAngle(3, 1), 30);
    EXPECT_EQ(stickerAngle(3, 2), 150);
    EXPECT_EQ(stickerAngle(4, 3), 270);
    EXPECT_EQ(stickerAngle(5, 4), 288);
    EXPECT_EQ(stickerAngle(6, 5), 300);
}

class DecalmoScene : public ::testing::Test {
protected:
    void SetUp() override { registerGame(); }
    void load(engine::testing::Harness& g, int level) {
        GlobalData::setInt("current_level", level);
        ASSERT_TRUE(g.load("decalmo/scene")) << g.loadError();
        main = g.component<DecalmoMain>("Canvas/controller");
        ASSERT_NE(main, nullptr);
        // The step after loading lets the loop build the level; the tests read the stickers
        // straight after it.
        g.step();
    }
    // A tap on the sticker's flap, as a player would.
    void tapSticker(engine::testing::Harness& g, Sticker& s) {
        Transform* warp = s.transform().find("paper/warp");
        ASSERT_NE(warp, nullptr);
        g.tap(*g.screenPointOf(warp->gameObject()));
        // The wait gives the fold time to play before the next tap or check.
        g.stepSeconds(0.4f);
    }
    // Taps reorder the stack, so a sticker has to be found by its fixed index and not by its
    // position.
    Sticker* withIndex(int index) {
        for (Sticker* s : main->stickers())
            if (s->index == index) return s;
        return nullptr;
    }
    std::vector<int> order() {
        std::vector<int> o;
        for (Sticker* s : main->stickers()) o.push_back(s->index);
        return o;
    }

    engine::testing::Harness h;
    DecalmoMain* main = nullptr;
};

TEST_F(DecalmoScene, ALevelStacksItsStickersWithTheirPartsOfThePicture) {
    load(h, 0);
    std::vector<Sticker*> list = main->stickers();
    ASSERT_EQ(list.size(), 3u);
    std::vector<float> angles;
    for (std::size_t k = 0; k < list.size(); ++k) {
        Sticker& s = *list[k];
        EXPECT_EQ(s.index, static_cast<int>(k));
        EXPECT_FALSE(s.isStickerOpen());
        ASSERT_EQ(s._materials.size(), 2u);
        auto mask1 = s._materials[0]->getTexture("_MaskTex1");
        auto mask2 = s._materials[0]->getTexture("_MaskTex2");
        // Neighbouring stickers share a mask piece: of three, the top one uses pieces 2 and 3, the
        // next 1 and 2, the bottom one 0 and 1.
        EXPECT_EQ(mask1, Texture::load("decalmo/textures/mask3_0_" + std::to_string(2 - k)));
        EXPECT_EQ(mask2, Texture::load("decalmo/textures/mask3_0_" + std::to_string(3 - k)));
        EXPECT_EQ(s._materials[1]->getTexture("_BackTex"), Texture::load("decalmo/textures/picture_0"));
        // The top of the stack lies highest.
        EXPECT_NEAR(s.paper()->localPosition().y, 0.03f - 0.01f * static_cast<float>(k), 1e-5f);
        // The printed sheet keeps the world's orientation whatever the sticker's turn.
        Quaternion q = s.transform().find("paper/mesh")->rotation();
        // A quaternion and its negative are the same rotation, so |w| near 1 means no turn,
        // whatever the sign.
        EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-4f);
        float y = s.transform().localEulerAngles().y;
        // Angles are brought into [0, 360), so a turn of -90 counts as 270. They are sorted
        // afterwards because the test doesn't fix which sticker has which turn.
        angles.push_back(std::fmod(y + 360.0f, 360.0f));
    }
    std::sort(angles.begin(), angles.end());
    EXPECT_NEAR(angles[0], 30, 0.1f);
    EXPECT_NEAR(angles[1], 150, 0.1f);
    EXPECT_NEAR(angles[2], 270, 0.1f);
    ASSERT_EQ(Analytics::events().size(), 1u);
    EXPECT_EQ(Analytics::events()[0].kind, "level_started");
}

TEST_F(DecalmoScene, TapsOpenAndCloseStickersAndTheBoardClosesTheLastOpened) {
    load(h, 0);
    // Sticker 2 starts at the bottom. Opening it makes the order 2, 0, 1, and opening sticker 0
    // next makes it 0, 2, 1.
    Sticker* a = withIndex(2);
    Sticker* b = withIndex(0);
    tapSticker(h, *a);
    EXPECT_TRUE(a->isStickerOpen());
    EXPECT_EQ(main->stickers().front(), a) << "an opened sticker goes on top";
    tapSticker(h, *b);
    EXPECT_TRUE(b->isStickerOpen());
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 1}));
    // Tapping an open sticker closes it where it lies.
    tapSticker(h, *b);
    EXPECT_FALSE(b->isStickerOpen());
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 1}));
    // A tap on the board, away from the flaps, closes the first open sticker in the stack.
    h.tap({70, 350});
    h.stepSeconds(0.4f);
    // Sticker 0 is on top but already folded, so the board tap passes over it and folds sticker 2.
    EXPECT_FALSE(a->isStickerOpen());
    // With no sticker open any more, another board tap must leave the level in play.
    h.tap({70, 350});
    h.stepSeconds(0.4f);
    EXPECT_EQ(main->_mode, 2);
}

TEST_F(DecalmoScene, AWrongOrderDoesNotWinAndTheRightOneMovesOnToTheNextLevel) {
    load(h, 0);
    // Each opened sticker goes on top, so opening 0, 1, 2 leaves the stack reversed as 2, 1, 0.
    for (int i : {0, 1, 2}) tapSticker(h, *withIndex(i));
    EXPECT_EQ(order(), (std::vector<int>{2, 1, 0}));
    h.stepSeconds(2.0f);
    EXPECT_EQ(main->_mode, 2) << "all open in the wrong order is no win";
    for (int i : {0, 1, 2}) tapSticker(h, *withIndex(i));  // folds them back in place
    for (Sticker* s : main->stickers()) EXPECT_FALSE(s->isStickerOpen());
    // Opening from the highest index down puts sticker 0 on top last, which gives the completing
    // order 0, 1, 2.
    for (int i : {2, 1, 0}) tapSticker(h, *withIndex(i));
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(main->isCompleteGame());
    ASSERT_TRUE(h.stepUntil([&] { return main->_mode == DecalmoMain::PeelingOff; }, 120));
    EXPECT_TRUE(h.find("world/level_parent/level/gray_shape") != nullptr);
    ASSERT_TRUE(h.stepUntil([&] { return main->_mode == 2; }, 60 * 6));
    EXPECT_EQ(GlobalData::intByKey("current_level"), 1);
    EXPECT_EQ(h.find("Canvas/controller/success"), nullptr) << "no success panel";
    // The three events are the start of level 0, its won finish and the start of level 1.
    ASSERT_EQ(Analytics::events().size(), 3u);
    EXPECT_EQ(Analytics::events()[1].kind, "level_finished");
    EXPECT_TRUE(Analytics::events()[1].won);
    EXPECT_EQ(Analytics::events()[1].level, "0");
    EXPECT_EQ(Analytics::events()[2].level, "1");
    EXPECT_EQ(main->stickers().size(), 3u);
}

TEST_F(DecalmoScene, ScriptedPlayersCompleteEveryBoard) {
    // These levels cover the piece counts: 0, 1 and 2 have three stickers, 4 has four, 14 has four
    // or five and 34 has five or six, depending on the draw. Each runs in a harness of its own.
    for (int level : {0, 1, 2, 4, 14, 34}) {
        engine::testing::Harness g;
        load(g, level);
        const int n = static_cast<int>(main->stickers().size());
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 6);
        for (int i = n - 1; i >= 0; --i) tapSticker(g, *withIndex(i));
        ASSERT_TRUE(g.stepUntil([&] { return main->_mode == 2; }, 60 * 6)) << "level " << level;
        EXPECT_EQ(GlobalData::intByKey("current_level"), level + 1) << "level " << level;
    }
}

TEST_F(DecalmoScene, ARestartDuringThePeelOffBuildsAFreshLevel) {
    load(h, 0);
    for (int i : {2, 1, 0}) tapSticker(h, *withIndex(i));
    ASSERT_TRUE(h.stepUntil([&] { return main->_mode == DecalmoMain::PeelingOff; }, 120));
    main->_mode = 1;  // the settings panel's "btn_restart"
    // Three seconds outlast the one-second flight of a sheet, so a leftover callback of the
    // abandoned peel-off would show up as a changed level below.
    h.stepSeconds(3.0f);
    EXPECT_EQ(main->_mode, 2);
    EXPECT_EQ(GlobalData::intByKey("current_level"), 0) << "the earlier level's peel-off does not count";
}

}  // namespace
