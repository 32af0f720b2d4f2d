/*
 * Exercises a typed key-value store kept in an SQLite file, together with the recorders for
 * analytics events and haptics. The tests write through one store object, let it go out of scope,
 * and open another on the same path to see what reached the disk. Some go round the store, with
 * raw bytes, a direct SQLite connection or a forked process, to set up damage, locks and sudden
 * death. Two outcomes of a bad open are kept apart: a damaged file is renamed and replaced by a
 * new database, while any other tested failure leaves the files alone and keeps values in memory.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/services/Analytics.h"
#include "platform/services/PreferenceStore.h"
#include "platform/testing/Harness.h"

using namespace engine;

namespace {
// Googletest builds a new fixture for each test, so each one gets its own Harness.
class Store : public ::testing::Test {
protected:
    // Only names the path. The file appears when a test opens a store on it or writes bytes there.
    std::filesystem::path file() const { return h.dataDir() / "prefs-test.sqlite"; }
    engine::testing::Harness h;
};
}  // namespace

TEST_F(Store, TypedValuesAndDefaults) {
    PreferenceStore s(file());
    // A missing key gives zero unless the caller passes a default, and reading it does not create
    // it, as hasKey shows next.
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
    // Setting an existing key replaces its value.
    s.setInt("coins", -5);
    EXPECT_EQ(s.getInt("coins"), -5);
    s.deleteKey("coins");
    EXPECT_FALSE(s.hasKey("coins"));
    s.deleteAll();
    EXPECT_FALSE(s.hasKey("level_elements"));
    // Keys are data, never SQL.
    s.setString("x'); DROP TABLE prefs; --", "v");
    EXPECT_EQ(s.getString("x'); DROP TABLE prefs; --"), "v");
    // Pasted into SQL text, the key above would close its quotes and drop the table. A further
    // write and read show that the table is still there.
    s.setInt("after", 1);
    EXPECT_EQ(s.getInt("after"), 1);
}

TEST_F(Store, ValuesPersistAcrossReopen) {
    {
        // The inner scope destroys this store before the next one opens, so the values below must
        // come from the file.
        PreferenceStore s(file());
        s.setInt("current_level", 4);
        // The two escaped bytes are one accented letter in UTF-8 and must come back byte for byte.
        s.setString("name", "caf\xc3\xa9");
    }
    PreferenceStore s(file());
    EXPECT_EQ(s.getInt("current_level"), 4);
    EXPECT_EQ(s.getString("name"), "caf\xc3\xa9");
}

TEST_F(Store, AKilledWriterLosesNothingItSet) {
    // The child opens its store after the fork because an SQLite connection must not be carried
    // across one. The parent opens the file only once the child is dead.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        PreferenceStore s(file());
        for (int i = 0; i < 50; ++i) s.setInt("k" + std::to_string(i), i * 3);
        s.setInt("done", 1);
        // SIGKILL cannot be caught, so no destructor or exit handler runs in the child. Whatever
        // the parent finds must have been written by the set calls themselves.
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    PreferenceStore s(file());
    EXPECT_EQ(s.getInt("done"), 1);
    // The default of -1 equals none of the expected values, which start at 0, so a lost key cannot
    // pass as a stored one.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(s.getInt("k" + std::to_string(i), -1), i * 3);
}

namespace {
// Replaces any earlier content. The stream closes on return, so the bytes are in the file before a
// store opens it.
void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Appends to the file name itself, as in "prefs-test.sqlite.damaged"; the / operator would name
// something inside it. The path is taken by value, so the caller's stays unchanged.
std::filesystem::path suffixed(std::filesystem::path p, const char* s) { return p += s; }
// Counts matching lines where Log::contains only says yes or no, which lets a test demand that a
// message appears exactly once.
int countLines(const char* fragment) {
    int n = 0;
    for (auto& l : Log::lines()) n += l.find(fragment) != std::string::npos;
    return n;
}
}  // namespace

TEST_F(Store, ADamagedFileIsSetAsideNeverOverAnEarlierBackup) {
    const std::string first = "this is not a database file at all, just some text that is long enough......";
    const std::string second = "another damaged file, different bytes, also long enough to be read as a header";
    writeFile(file(), first);
    Log::clear();
    {
        PreferenceStore s(file());
        EXPECT_TRUE(Log::contains("damaged"));
        // Once the damaged file is out of the way, a new database starts at the same path, so the
        // store still saves to disk.
        EXPECT_TRUE(s.persistent());
        EXPECT_FALSE(s.hasKey("anything"));
        s.setInt("coins", 3);
        EXPECT_EQ(s.getInt("coins"), 3);
    }
    EXPECT_EQ(readFile(suffixed(file(), ".damaged")), first);
    // This replaces the healthy database made above with different damaged bytes, while the first
    // backup already holds the name ".damaged".
    writeFile(file(), second);
    { PreferenceStore s(file()); }
    EXPECT_EQ(readFile(suffixed(file(), ".damaged")), first);
    EXPECT_EQ(readFile(suffixed(file(), ".damaged.2")), second);
    // The open before this one left a sound database behind, so a third open has nothing to set
    // aside and makes no third backup.
    PreferenceStore s(file());
    EXPECT_FALSE(std::filesystem::exists(suffixed(file(), ".damaged.3")));
}

TEST_F(Store, ADamagedTablePageIsFoundWhenTheStoreOpens) {
    {
        PreferenceStore s(file());
        // The values alone come to 12,000 bytes, enough to spread the table over several pages at
        // SQLite's usual page size of 4096.
        for (int i = 0; i < 300; ++i) s.setString("filler_" + std::to_string(i), std::string(40, 'x'));
        s.setInt("current_level", 5);
    }
    // Break the first page of the table itself (its index still reads fine).
    int root = 0, pageSize = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // SQLite records the number of each table's first page in sqlite_master. Both this and the
        // page size are read from the file, so the test does not depend on a fixed layout.
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'prefs'", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        root = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        pageSize = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // Page 1 also holds the file header and the schema. Breaking it would test an unreadable
    // header and not a damaged table.
    ASSERT_GT(root, 1);
    {
        // Opening for both reading and writing keeps the existing content; an output stream alone
        // would empty the file.
        std::fstream f(file(), std::ios::binary | std::ios::in | std::ios::out);
        // Pages are numbered from 1, so page 2 of a file with 4096-byte pages starts at offset
        // 4096.
        f.seekp(static_cast<std::streamoff>(root - 1) * pageSize);
        // A b-tree page begins with a type byte, and 0x7f is not one that SQLite knows.
        const std::string junk(64, '\x7f');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    Log::clear();
    PreferenceStore s(file());
    EXPECT_TRUE(Log::contains("damaged"));
    EXPECT_TRUE(std::filesystem::exists(suffixed(file(), ".damaged")));
    EXPECT_FALSE(s.hasKey("current_level"));
}

// Failures that are not damage leave every file alone and keep values in memory.
TEST_F(Store, AnOpenFailureThatIsNotDamageLeavesTheFileAlone) {
    // Two paths that cannot be opened: one lies below a plain file, the other is itself a folder.
    auto blocker = h.dataDir() / "not-a-dir";
    writeFile(blocker, "a file where a folder should be");
    auto folder = h.dataDir() / "folder.sqlite";
    std::filesystem::create_directories(folder);
    for (auto path : {blocker / "prefs.sqlite", folder}) {
        SCOPED_TRACE(path.string());
        Log::clear();
        PreferenceStore s(path);
        EXPECT_FALSE(s.persistent());
        s.setInt("coins", 12);
        // The second write checks that the failure is reported once for the store and not again
        // for each value set.
        s.setInt("coins", 13);
        EXPECT_EQ(s.getInt("coins"), 13);
        EXPECT_EQ(countLines("cannot be opened"), 1);
        EXPECT_FALSE(Log::contains("damaged"));
        EXPECT_FALSE(std::filesystem::exists(suffixed(path, ".damaged")));
    }
    EXPECT_EQ(readFile(blocker), "a file where a folder should be");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(Store, ALockHeldByAnotherProcessKeepsItsCommittedWrites) {
    {
        // Closed before the fork below, so the child inherits no open connection from this store.
        PreferenceStore s(file());
        s.setInt("current_level", 4);
    }
    // The first pipe carries the child's word that the lock is held, the second the parent's word
    // to let go. Both must exist before the fork so that the two processes share them.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Another process commits a write, then holds the file locked.
        sqlite3* db = nullptr;
        sqlite3_open(file().c_str(), &db);
        // The insert runs outside a transaction and so is committed at once. Only then does the
        // exclusive transaction begin, which leaves 999 as committed data behind a held lock.
        sqlite3_exec(db, "INSERT OR REPLACE INTO prefs VALUES ('coins', 0, 999);"
                         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(1);
        // The child waits here, still holding the lock, until the parent has finished its checks.
        if (read(done[0], &c, 1) != 1) _exit(1);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    auto wal = suffixed(file(), "-wal");
    // The write-ahead log beside the main file can hold commits that the main file does not have
    // yet, so both files must stay untouched.
    ASSERT_TRUE(std::filesystem::exists(wal));
    std::string mainBytes = readFile(file()), walBytes = readFile(wal);
    Log::clear();
    {
        PreferenceStore s(file());
        // A locked file is not damage, so this store works from memory. The 9 set below must never
        // reach the disk.
        EXPECT_FALSE(s.persistent());
        EXPECT_EQ(countLines("cannot be opened"), 1);
        s.setInt("current_level", 9);
        EXPECT_EQ(s.getInt("current_level"), 9);
    }
    EXPECT_EQ(readFile(file()), mainBytes);
    EXPECT_EQ(readFile(wal), walBytes);
    EXPECT_FALSE(std::filesystem::exists(suffixed(file(), ".damaged")));
    // Releases the child, which commits and closes. The parent waits for it to exit before opening
    // the file again.
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    PreferenceStore s(file());
    EXPECT_TRUE(s.persistent());
    // The value is the 4 saved before the fork and not the 9 set while the file was locked.
    EXPECT_EQ(s.getInt("current_level"), 4);
    EXPECT_EQ(s.getInt("coins"), 999);
}

TEST_F(Store, ManyWritesReadBackAfterReopen) {
    {
        PreferenceStore s(file());
        // Each of the 500 keys is written six times and the last write wins, so k0 ends as 2500
        // and k499 as 2999.
        for (int i = 0; i < 3000; ++i) s.setInt("k" + std::to_string(i % 500), i);
        s.setFloat("big", 1e30f);
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        // The columns are key, type and value: type 0 is an integer, 1 a float, and 7 is none the
        // store uses. The first two values are too large for a 32-bit int and a float.
        sqlite3_exec(db, "INSERT OR REPLACE INTO prefs VALUES ('huge', 0, 9000000000), ('wide', 1, 1e300),"
                         "('odd', 7, 1);", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    PreferenceStore s(file());
    for (int i = 2500; i < 3000; ++i) EXPECT_EQ(s.getInt("k" + std::to_string(i % 500)), i);
    EXPECT_FLOAT_EQ(s.getFloat("big"), 1e30f);
    // Values written by hand are read within their type's range; an unknown type is absent.
    EXPECT_EQ(s.getInt("huge"), 2147483647);
    // Out-of-range values stop at the type's limit. Cutting 9000000000 to 32 bits would have given
    // 410065408 for the integer above.
    EXPECT_EQ(s.getFloat("wide"), 3.40282347e38f);
    EXPECT_FALSE(s.hasKey("odd"));
}

TEST_F(Store, HarnessGivesEachTestAFreshStoreAndRecorders) {
    EXPECT_FALSE(PreferenceStore::instance().hasKey("current_level"));
    PreferenceStore::instance().setInt("current_level", 2);
    // The shared instance keeps its file in this test's own data folder, so what is set here does
    // not come from or go to another harness's folder.
    EXPECT_EQ(PreferenceStore::instance().file().parent_path(), h.dataDir());
    Analytics::levelStarted("0");
    Analytics::levelFinished(true, 0, "0");
    // Exactly two events: anything recorded before this harness was made would raise the count.
    ASSERT_EQ(Analytics::events().size(), 2u);
    EXPECT_EQ(Analytics::events()[1].kind, "level_finished");
    EXPECT_TRUE(Analytics::events()[1].won);
    Haptics::impact(Haptics::Impact::Heavy);
    EXPECT_EQ(Haptics::played().size(), 1u);
}

TEST(StoreFiles, AnalyticsAppendsJsonLines) {
    engine::testing::Harness h;
    // Events go to analytics.jsonl only while this is on. It is turned off again before the file
    // is read.
    Analytics::setFileOutput(true);
    Analytics::levelStarted("3");
    Analytics::levelFinished(false, 12.5f, "3", {{"coins", "40"}});
    Analytics::setFileOutput(false);
    std::ifstream in(h.dataDir() / "analytics.jsonl");
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    // The first line is compared whole, so field order and spacing are fixed. The second is only
    // searched for the fields that matter here.
    EXPECT_EQ(l1, R"({"event":"level_started","level":"3"})");
    EXPECT_NE(l2.find(R"("won":false)"), std::string::npos);
    EXPECT_NE(l2.find(R"("coins":"40")"), std::string::npos);
}
