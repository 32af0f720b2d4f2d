#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/core/Log.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {
class Store : public ::testing::Test {
protected:
    std::filesystem::path file() const { return h.dataDir() / "prefs-test.sqlite"; }
    engine::testing::Harness h;
};
}  // namespace

TEST_F(Store, TypedValuesAndDefaults) {
    PreferenceStore s(file());
    EXPECT_EQ(s.getInt("coins"), 0);
    EXPECT_EQ(s.getInt("coins", 7), 7);
    EXPECT_FALSE(s.hasKey("coins"));
    s.setInt("coins", 120);
    s.setFloat("hight_score", 3.25f);
    s.setString("level_elements", "2,4,8");
    EXPECT_EQ(s.getInt("coins"), 120);
    EXPECT_FLOAT_EQ(s.getFloat("hight_score"), 3.25f);
    EXPECT_EQ(s.getString("level_elements"), "2,4,8");
    // A key read as another type gives the default.
    EXPECT_EQ(s.getInt("hight_score", -1), -1);
    EXPECT_EQ(s.getString("coins", "none"), "none");
    s.setInt("coins", -5);
    EXPECT_EQ(s.getInt("coins"), -5);
    s.deleteKey("coins");
    EXPECT_FALSE(s.hasKey("coins"));
    s.deleteAll();
    EXPECT_FALSE(s.hasKey("level_elements"));
    // Keys are data, never SQL.
    s.setString("x'); DROP TABLE prefs; --", "v");
    EXPECT_EQ(s.getString("x'); DROP TABLE prefs; --"), "v");
    s.setInt("after", 1);
    EXPECT_EQ(s.getInt("after"), 1);
}

TEST_F(Store, ValuesPersistAcrossReopen) {
    {
        PreferenceStore s(file());
        s.setInt("current_level", 4);
        s.setString("name", "caf\xc3\xa9");
    }
    PreferenceStore s(file());
    EXPECT_EQ(s.getInt("current_level"), 4);
    EXPECT_EQ(s.getString("name"), "caf\xc3\xa9");
}

TEST_F(Store, AKilledWriterLosesNothingItSet) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        PreferenceStore s(file());
        for (int i = 0; i < 50; ++i) s.setInt("k" + std::to_string(i), i * 3);
        s.setInt("done", 1);
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    PreferenceStore s(file());
    EXPECT_EQ(s.getInt("done"), 1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(s.getInt("k" + std::to_string(i), -1), i * 3);
}

TEST_F(Store, AGarbageFileIsSetAsideAndTheStoreStartsEmpty) {
    {
        std::ofstream out(file(), std::ios::binary);
        out << "this is not a database file at all, just some text that is long enough............";
    }
    Log::clear();
    PreferenceStore s(file());
    EXPECT_TRUE(Log::contains("damaged"));
    EXPECT_FALSE(s.hasKey("anything"));
    s.setInt("coins", 3);
    EXPECT_EQ(s.getInt("coins"), 3);
    auto aside = file();
    aside += ".damaged";
    EXPECT_TRUE(std::filesystem::exists(aside));
}

TEST_F(Store, HarnessGivesEachTestAFreshStoreAndRecorders) {
    EXPECT_FALSE(PreferenceStore::instance().hasKey("current_level"));
    PreferenceStore::instance().setInt("current_level", 2);
    EXPECT_EQ(PreferenceStore::instance().file().parent_path(), h.dataDir());
    Analytics::levelStarted("0");
    Analytics::levelFinished(true, 0, "0");
    ASSERT_EQ(Analytics::events().size(), 2u);
    EXPECT_EQ(Analytics::events()[1].kind, "level_finished");
    EXPECT_TRUE(Analytics::events()[1].won);
    Haptics::impact(Haptics::Impact::Heavy);
    EXPECT_EQ(Haptics::played().size(), 1u);
}

TEST(StoreFiles, AnalyticsAppendsJsonLines) {
    engine::testing::Harness h;
    Analytics::setFileOutput(true);
    Analytics::levelStarted("3");
    Analytics::levelFinished(false, 12.5f, "3", {{"coins", "40"}});
    Analytics::setFileOutput(false);
    std::ifstream in(h.dataDir() / "analytics.jsonl");
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    EXPECT_EQ(l1, R"({"event":"level_started","level":"3"})");
    EXPECT_NE(l2.find(R"("won":false)"), std::string::npos);
    EXPECT_NE(l2.find(R"("coins":"40")"), std::string::npos);
}
