/*
 * Covers helpers with little in common: a level curve, path splitting, file sizes and timestamps,
 * and a walk around the border of a rectangle of cells. The file test works inside a Harness,
 * whose data directory holds the file it writes and anchors the expected documents path. The
 * border test collects the visited cells in a vector, so it checks their order as well as the set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "framework/helpers/Utils.h"
#include "platform/core/Log.h"
#include "platform/services/Analytics.h"
#include "platform/testing/Harness.h"

using engine::Vector2;

// The expected values follow min + (max - min) * (1 - 0.9^level): level 1 between 1 and 2 gives
// 1.1, and level 10 between 0 and 100 gives 65.13.
TEST(UtilsMisc, LevelCurveStartsAtMinAndApproachesMax) {
    EXPECT_FLOAT_EQ(Utils::getValueByLevel(1, 2, 0), 1.0f);
    EXPECT_NEAR(Utils::getValueByLevel(1, 2, 1), 1.1f, 1e-6f);
    EXPECT_NEAR(Utils::getValueByLevel(0, 100, 10), 65.13f, 0.01f);
    EXPECT_NEAR(Utils::getValueByLevel(0, 100, 22), 90.15f, 0.01f);
    EXPECT_LT(Utils::getValueByLevel(0, 100, 200), 100.0f + 1e-3f);
}

TEST(UtilsMisc, PathTexts) {
    EXPECT_EQ(Utils::findExtNameFromUrl("http://x/y/file.tar.gz"), "gz");
    EXPECT_EQ(Utils::findExtNameFromUrl("noext"), "");
    EXPECT_EQ(Utils::findNameFromUrl("http://x/y/file.png"), "");
    EXPECT_EQ(Utils::backDir("a/b/c"), "a/b");
    EXPECT_EQ(Utils::backDir("a\\b\\c"), "a\\b");
    // With both separators present the cut is made at the forward slash, even though the backslash
    // comes later.
    EXPECT_EQ(Utils::backDir("a/b\\c"), "a");
    EXPECT_EQ(Utils::backDir("plain"), "plain");
}

TEST(UtilsMisc, FilesAndTime) {
    engine::testing::Harness h;
    auto file = h.dataDir() / "five.bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its size is read.
    std::ofstream(file) << "12345";
    EXPECT_EQ(Utils::getFileSize(file.string()), 5);
    EXPECT_EQ(Utils::getFileSize((h.dataDir() / "absent").string()), 0);
    std::string docs = Utils::documentFilePath();
    EXPECT_EQ(docs, h.dataDir().parent_path().string() + "/Documents");
    EXPECT_EQ(Utils::documentFilePath(3), docs + "/doc_3");
    long s = Utils::GetTimeStamp(), ms = Utils::GetTimeStamp(false);
    EXPECT_GT(s, 1600000000L);
    EXPECT_NEAR(static_cast<double>(ms) / 1000.0, static_cast<double>(s), 5.0);
    Utils::printStackLog();
    EXPECT_TRUE(engine::Log::contains("Stack Info:"));
    Utils::callMainActivityJavaFunction("share", {"text"});
    ASSERT_EQ(engine::AndroidBridge::calls().size(), 1u);
}

// The cells are centred on the origin, and an even side reaches one further to the negative: width
// 4 covers x from -2 to 1. The optional last argument visits the starting cell again to close the
// ring.
TEST(UtilsMisc, LoopSquareCircleWalksTheBorderOnce) {
    std::vector<Vector2> cells;
    Utils::loopSquareCircle(3, 3, [&](Vector2 p) { cells.push_back(p); });
    const std::vector<Vector2> ring{{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    EXPECT_EQ(cells, ring);
    cells.clear();
    Utils::loopSquareCircle(3, 3, [&](Vector2 p) { cells.push_back(p); }, true);
    auto capped = ring;
    capped.push_back({-1, -1});
    EXPECT_EQ(cells, capped);
    cells.clear();
    Utils::loopSquareCircle(4, 2, [&](Vector2 p) { cells.push_back(p); });
    EXPECT_EQ(cells, (std::vector<Vector2>{{-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {0, 0}, {-1, 0}, {-2, 0}}));
}
