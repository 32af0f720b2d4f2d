#include "games/runners/tamblin/tamblin_test_support.h"

using tamblin::testing::TamblinScene;
using namespace engine;
using namespace tamblin;

namespace {

class TamblinLevels : public TamblinScene, public ::testing::WithParamInterface<int> {};

// Every authored level is won by a player who walks at the robots and throws what he gathers, and lost by
// one who walks into a robot.
TEST_P(TamblinLevels, WonByThrowingLostByWalkingIn) {
    const int level = GetParam();
    playLevel(level);
    ASSERT_NE(levelParent()->find("level_" + std::to_string(level)), nullptr);
    const int total = main->_enemyCount;
    EXPECT_GE(total, 2);
    int end = winByThrowing();
    ASSERT_EQ(end, -3) << "living robots " << living() << " of " << total << ", hero dead "
                       << (hero() ? hero()->isDead() : true);
    EXPECT_EQ(main->_killedCount, total);
    EXPECT_EQ(engine::testing::countFinished(true), 1);
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), level + 1);

    Analytics::clear();
    playLevel(level);
    end = loseByWalkingIn();
    EXPECT_EQ(end, -4);
    EXPECT_TRUE(hero()->isDead());
    EXPECT_EQ(engine::testing::countFinished(false), 1);
    EXPECT_EQ(engine::testing::countFinished(true), 0);
}

INSTANTIATE_TEST_SUITE_P(AllLevels, TamblinLevels, ::testing::Range(0, TamblinMain::kLevelCount));

}  // namespace
