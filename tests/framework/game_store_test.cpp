/*
 * Checks that each game keeps its preferences in a file of its own, named after its scene.
 * GlobalData works on whichever store was opened last, so the first test switches to another game
 * and back to see that neither changes the other's values.
 */
#include <gtest/gtest.h>

#include "framework/loop/GlobalData.h"
#include "platform/services/GameStore.h"
#include "platform/services/PreferenceStore.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {

TEST(GameStore, EachGameKeepsItsOwnLevelCoinsBoardAndSwitches) {
    engine::testing::Harness h;
    openGameStore("numbrel/scene");
    GlobalData::setInt("current_level", 2);
    GlobalData::setString("level_elements", "2,4,8,");
    GlobalData::setInt("sound_enabled", 0);

    // Another game's launch writes the same keys into its own file.
    openGameStore("kelvorrun");
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), -1);
    GlobalData::setInt("current_level", 4);
    GlobalData::setInt("coins", 30);

    // The bare name leads to the same file as "numbrel/scene" did, because only the part before
    // the slash counts.
    openGameStore("numbrel");
    EXPECT_EQ(GlobalData::intByKey("current_level", -1), 2);
    EXPECT_EQ(GlobalData::stringByKey("level_elements", ""), "2,4,8,");
    EXPECT_EQ(GlobalData::intByKey("sound_enabled", 1), 0);
    EXPECT_EQ(GlobalData::intByKey("coins", 0), 0);
    PreferenceStore::close();
}

TEST(GameStore, FileNamesComeFromTheGameAndStayInTheDataDirectory) {
    engine::testing::Harness h;
    const auto dir = PreferenceStore::dataDir();
    struct Case {
        const char* scene;
        const char* file;
    };
    // In the third row the part before the first slash is "..", and each dot becomes an
    // underscore, as do the capital and the space in "A b".
    const Case cases[] = {
        {"kelvorrun/scene", "kelvorrun.sqlite"}, {"numbrel", "numbrel.sqlite"}, {"../../etc/passwd", "__.sqlite"},
        {"", "preferences.sqlite"}, {"A b", "__b.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        auto f = gameStoreFile(c.scene);
        EXPECT_EQ(f.parent_path(), dir);
        EXPECT_EQ(f.filename().string(), c.file);
    }
}

}  // namespace
