/*
 * Plays the saw game through the test harness and reads the results from its fields. One test
 * checks the block tables alone; the others write current_level, load the scene, step a frame so
 * the level exists, then tap or hit tiles directly. The loop's _mode tells where a game stands:
 * writing 1 rebuilds the level, 2 is play, -3 a win and -4 a loss. A scripted player at the end
 * shows that levels 0 to 2 can be cleared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/cameras/FollowCamera.h"
#include "framework/loop/GlobalData.h"
#include "framework/ui/TipsProgress.h"
#include "games/puzzle/scourby/Game.h"
#include "games/puzzle/scourby/QVSaw.h"
#include "games/puzzle/scourby/QVTileObject.h"
#include "games/puzzle/scourby/ScourbyMain.h"
#include "platform/core/GameObject.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"

using namespace engine;
using namespace scourby;

namespace {

TEST(ScourbyBlocks, MapThreeLaysEightBlocksInThreeShiftedRows) {
    struct Cell {
        int i, j;
        float y, z;
    };
    // Blocks stand 5.19 apart along z and 4.5 apart in height, and each row down is shifted by
    // half a block. So z is (j + i / 2) * 5.19: row 1, column 2 gives 2.5 * 5.19 = 12.975. The
    // bottom row stands at y 4.
    const Cell cells[] = {{0, 3, 13, 15.57f},  {1, 2, 8.5f, 12.975f}, {1, 3, 8.5f, 18.165f}, {2, 0, 4, 5.19f},
                          {2, 1, 4, 10.38f},   {2, 3, 4, 20.76f},     {2, 4, 4, 25.95f}};
    const BlockMap& map = blockMaps()[ScourbyMain::kMapIndex];
    int blocks = 0;
    for (const auto& row : map)
        for (int c : row) blocks += c != 0;
    // With seven filled cells in the map and seven different filled cells in the table, no block
    // is left unchecked.
    EXPECT_EQ(blocks, 7);
    for (const Cell& c : cells) {
        EXPECT_NE(map[static_cast<std::size_t>(c.i)][static_cast<std::size_t>(c.j)], 0) << c.i << "," << c.j;
        Vector3 p = blockPosition(3, c.i, c.j);
        EXPECT_NEAR(p.y, c.y, 1e-4f);
        EXPECT_NEAR(p.z, c.z, 1e-3f);
    }
    EXPECT_EQ(map[2][0], 1);
    EXPECT_EQ(map[2][4], 3);
    EXPECT_EQ(blockMaps()[4].size(), 6u);
}

// The helpers below read main, so a test calls load() before it uses them.
class ScourbyScene : public ::testing::Test {
protected:
    void SetUp() override { registerGame(); }

    void load(int level = 0) {
        // The level number has to be stored before the scene loads, since the blocks are built
        // from it.
        GlobalData::setInt("current_level", level);
        ASSERT_TRUE(h.load("scourby/scene")) << h.loadError();
        main = h.component<ScourbyMain>("Canvas");
        ASSERT_NE(main, nullptr);
        h.step();
        ASSERT_TRUE(main->_saw);
    }
    QVSaw& saw() { return *main->_saw; }
    // The blade's angle in the wall's plane, degrees, from anchor "0" to anchor "1".
    float bladeAngle() {
        // The angle is 0 along +z and 90 straight up, and jumps between 180 and -180. The
        // difference of two readings is the real turn only while the blade does not cross that
        // seam.
        Vector3 d = saw()._anchor2->position() - saw()._anchor1->position();
        return std::atan2(d.y, d.z) * 180.0f / 3.14159265f;
    }
    // Names come in child order, so comparing two lists checks both which blocks were chosen and
    // where they come in the sequence.
    std::vector<std::string> blockNames() {
        std::vector<std::string> names;
        Transform* level = h.find("world/level_parent")->transform().children().front();
        for (Transform* c : level->children()) names.push_back(c->gameObject().name());
        return names;
    }
    std::vector<QVTileObject*> tilesLeft() {
        std::vector<QVTileObject*> out;
        for (QVTileObject* t : h.find("world/level_parent")->getComponentsInChildren<QVTileObject>(false))
            if (!t->_hasColliderWithSaw) out.push_back(t);
        return out;
    }
    void tap() { h.tap({270, 600}); }
    bool shown(const char* panel) { return h.find(std::string("Canvas/") + panel) != nullptr; }

    engine::testing::Harness h;
    ScourbyMain* main = nullptr;
};

TEST_F(ScourbyScene, TheSameLevelBuildsTheSameBlocks) {
    load(0);
    std::vector<std::string> first = blockNames();
    EXPECT_EQ(first.size(), 2u + 7u);  // the ground and the saw, then the seven blocks
    // Mode 1 makes the next step build the level again. The same level number must then give the
    // same random choice of blocks.
    main->_mode = 1;
    h.step();
    EXPECT_EQ(blockNames(), first);
    GlobalData::setInt("current_level", 1);
    main->_mode = 1;
    h.step();
    std::vector<std::string> second = blockNames();
    GlobalData::setInt("current_level", 3);  // 3 builds the first template again, with the seed 2136
    main->_mode = 1;
    h.step();
    EXPECT_NE(blockNames(), first);
    // Nothing is broken yet, so the two counts agree only if the tiles of the earlier builds have
    // left the scene.
    EXPECT_EQ(main->_tileObjectCount, static_cast<int>(tilesLeft().size()));
    EXPECT_GT(main->_tileObjectCount, 40);
    (void)second;
}

TEST_F(ScourbyScene, FirstTapOnlyStartsTheSawAndReportsTheLevelOnce) {
    load();
    EXPECT_EQ(main->_mode, 2);
    EXPECT_TRUE(Analytics::events().empty()) << "no level-started at set-up";
    tap();
    EXPECT_TRUE(saw()._shouldRotate);
    EXPECT_EQ(saw()._currentAnchor.get(), saw()._anchor1.get()) << "the starting press is no anchor change";
    EXPECT_FALSE(saw()._isDead);
    // The blade turns about anchor "0" at 200 x speed degrees a second, clockwise seen from the camera.
    float a0 = bladeAngle();
    h.stepSeconds(0.25f);
    float turned = bladeAngle() - a0;
    // A quarter second is 50 degrees at speed 1. A frame of 1/60 second turns the blade about 3.3
    // degrees at that speed, so the tolerance of 6 allows for a frame more or less.
    EXPECT_NEAR(turned, -200.0f * saw().speed * 0.25f, 6.0f);
    // Its free end still lies on the start block: the next tap moves the pivot there and the turn flips.
    ASSERT_TRUE(saw().collideWithWall(saw()._anchor2->position()));
    tap();
    EXPECT_EQ(saw()._currentAnchor.get(), saw()._anchor2.get());
    EXPECT_EQ(main->_cameraTarget->target.get(), saw()._anchor2.get());
    a0 = bladeAngle();
    h.stepSeconds(0.25f);
    EXPECT_NEAR(bladeAngle() - a0, 200.0f * saw().speed * 0.25f, 6.0f);
    ASSERT_EQ(Analytics::events().size(), 1u) << "level-started once per level";
    EXPECT_EQ(Analytics::events()[0].kind, "level_started");
}

TEST_F(ScourbyScene, ATapWithTheOtherEndInTheAirLosesEveryLevelAndTheSawFalls) {
    for (int level = 0; level < 3; ++level) {
        // A new harness for each level gives a new scene, and the count of exactly two events
        // below needs an event list that starts empty.
        engine::testing::Harness g;
        GlobalData::setInt("current_level", level);
        ASSERT_TRUE(g.load("scourby/scene"));
        auto* m = g.component<ScourbyMain>("Canvas");
        g.step();
        QVSaw& s = *m->_saw;
        g.tap({270, 600});
        // Turning about "0", the free end swings below the start block.
        ASSERT_TRUE(g.stepUntil([&] { return !s.collideWithWall(s._anchor2->position()); }, 120));
        // Both values are taken before the losing tap, so that later changes can only come from
        // the fall.
        int broken = m->_tileCollided;
        float y = s.transform().position().y;
        g.tap({270, 600});
        EXPECT_TRUE(s._isDead);
        EXPECT_FALSE(s.getComponent<RigidBody>()->isKinematic);
        // The camera lets go of its target, so it does not follow the saw down.
        EXPECT_FALSE(m->_cameraTarget->target);
        g.stepSeconds(1.0f);
        EXPECT_EQ(m->_mode, -4) << "level " << level;
        EXPECT_NE(g.find("Canvas/failed"), nullptr);
        EXPECT_LT(s.transform().position().y, y - 1.0f);
        EXPECT_EQ(m->_tileCollided, broken) << "tiles the falling saw touches do not count";
        EXPECT_EQ(GlobalData::intByKey("current_level"), level);
        // The two events are the level start from the first tap and the lost result.
        ASSERT_EQ(Analytics::events().size(), 2u);
        EXPECT_FALSE(Analytics::events()[1].won);
    }
}

TEST_F(ScourbyScene, ATileBreaksOnceAndFliesOffByItsType) {
    load();
    std::vector<QVTileObject*> tiles = tilesLeft();
    ASSERT_FALSE(tiles.empty());
    QVTileObject* whole = nullptr;
    QVTileObject* piece = nullptr;
    // Type 0 flies off as a whole while the other types throw off a child piece, so one tile of
    // each kind is needed.
    for (QVTileObject* t : tiles) {
        if (t->type == 0 && !whole) whole = t;
        if (t->type != 0 && !piece) piece = t;
    }
    ASSERT_TRUE(whole && piece);
    whole->triggerWithSaw(saw());
    // The second hit on the same tile must change nothing, or the count and the bar would run
    // ahead of the tiles really broken.
    whole->triggerWithSaw(saw());
    EXPECT_EQ(main->_tileCollided, 1);
    XProgress* bar = h.component<XProgress>("Canvas/progress_bar");
    EXPECT_FLOAT_EQ(bar->getProgress(), 1.0f / static_cast<float>(main->_tileObjectCount));
    piece->triggerWithSaw(saw());
    EXPECT_EQ(main->_tileCollided, 2);
    // The bodies are looked at after two steps, which gives the break time to set them moving.
    h.step(2);
    EXPECT_FALSE(whole->getComponent<RigidBody>()->isKinematic);
    EXPECT_GT(whole->getComponent<RigidBody>()->velocity().x, 2.0f);
    Transform* child = piece->transform().find("0");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->gameObject().getComponent<RigidBody>(), nullptr);
    EXPECT_GT(child->gameObject().getComponent<RigidBody>()->velocity().x, 5.0f);
    // These references turn empty when their objects are destroyed, so they can be tested after
    // the wait, where a plain pointer could not.
    Ref<GameObject> wholeRef(&whole->gameObject()), childRef(&child->gameObject());
    h.stepSeconds(3.1f);
    EXPECT_FALSE(wholeRef);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(piece->gameObject().alive()) << "only the piece of a type 1 or 2 tile goes";

    // A wall without tiles shows an empty bar, never NaN.
    main->_tileObjectCount = 0;
    EXPECT_EQ(main->progress(), 0.0f);
}

// A scripted player: keeps the pivot while a tile is within the blade's reach, else moves the pivot to
// the other end when that end rests on the wall and lies nearer the closest tile left.
void playToTheEnd(engine::testing::Harness& h, ScourbyMain& m, int maxSeconds) {
    QVSaw& s = *m._saw;
    h.tap({270, 600});
    float sinceSwitch = 0;
    // Seconds for one full turn: 360 / 200 = 1.8 at speed 1.
    float revolution = 360.0f / (QVSaw::kDegreesPerSecond * s.speed);
    for (int frame = 0; frame < maxSeconds * 60 && m._mode == 2; ++frame) {
        Vector3 here = s._currentAnchor->position();
        Vector3 there = s.anotherAnchor()->position();
        // Both distances start at the largest float, so with no tile left neither end counts as
        // nearer.
        float nearHere = std::numeric_limits<float>::max(), nearThere = nearHere;
        for (QVTileObject* t : h.find("world/level_parent")->getComponentsInChildren<QVTileObject>(false)) {
            if (t->_hasColliderWithSaw) continue;
            nearHere = std::min(nearHere, distance(t->transform().position(), here));
            nearThere = std::min(nearThere, distance(t->transform().position(), there));
        }
        // After a little more than one turn (1.89 seconds at speed 1) the blade has swept all it
        // can from this pivot, so a near tile that is still whole no longer holds the player here.
        bool inReach = nearHere < 3.4f && sinceSwitch < revolution * 1.05f;
        // The margin of 0.5 stops the pivot from hopping between two ends that are almost equally
        // near. Once the turn is used up, the other end is taken even if it is farther away, which
        // breaks a deadlock.
        bool better = nearThere < nearHere - 0.5f || sinceSwitch > revolution * 1.05f;
        // Safe footing: the wall is behind the end and around it, not only at its edge.
        bool footing = true;
        for (Vector3 d : {Vector3(0), Vector3(0, 0.4f, 0), Vector3(0, -0.4f, 0), Vector3(0, 0, 0.4f), Vector3(0, 0, -0.4f)})
            footing = footing && s.collideWithWall(there + d);
        if (!inReach && better && footing) {
            h.tap({270, 600});
            sinceSwitch = 0;
            // The tap has already been acted on when it returns, so this pass adds no step of its
            // own.
            continue;
        }
        h.step();
        sinceSwitch += 1.0f / 60.0f;
    }
}

TEST_F(ScourbyScene, EveryLevelIsClearedByAScriptedPlayer) {
    for (int level = 0; level < 3; ++level) {
        engine::testing::Harness g;
        GlobalData::setInt("current_level", level);
        ASSERT_TRUE(g.load("scourby/scene"));
        auto* m = g.component<ScourbyMain>("Canvas");
        g.step();
        // The limit of 240 seconds is 14400 passes; a player who gets stuck ends in the check
        // below instead of looping forever.
        playToTheEnd(g, *m, 240);
        EXPECT_EQ(m->_mode, -3) << "level " << level << ": " << m->_tileCollided << " of " << m->_tileObjectCount;
        EXPECT_EQ(GlobalData::intByKey("current_level"), level + 1);
        ASSERT_FALSE(Analytics::events().empty());
        EXPECT_TRUE(Analytics::events().back().won);
    }
}

}  // namespace
