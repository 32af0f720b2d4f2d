/*
 * Checks that the binary level decoder accepts well-formed record streams, rejects malformed ones
 * with an error naming its source, and reads numbered level files from an assets folder. Streams
 * are built in memory, either from a FixtureLevel through writeLevel or record by record with a
 * Writer, and the decoded result is compared with the fixture or with an expected message
 * fragment. The file tests share a fixture that redirects the process-wide resource root to a
 * temporary folder, so their bytes must be written under data/ before readLevelData is called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/loop/LevelData.h"
#include "platform/assets/Resources.h"
#include "tests/platform/nrbf_writer.h"

namespace {

using Level = LevelDataMngr::LevelData;
namespace fs = std::filesystem;

// Expects decoding to fail with a message containing `fragment`.
void expectError(const std::vector<unsigned char>& bytes, const std::string& fragment) {
    // A single exception type is caught here. Anything else leaves the helper and fails the
    // calling test, so an error of the wrong type counts as a failure too.
    try {
        LevelDataMngr::decodeLevelData(bytes, "fixture");
        ADD_FAILURE() << "decoded, expected an error about \"" << fragment << "\"";
    } catch (const LevelDataError& e) {
        std::string what = e.what();
        EXPECT_NE(what.find(fragment), std::string::npos) << what;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // starts-with check on the source name passed to the decoder.
        EXPECT_EQ(what.rfind("fixture: ", 0), 0u) << "the error names its source: " << what;
    }
}

// An assets folder of its own with a data/ folder, restored afterwards.
class LevelFileTest : public ::testing::Test {
protected:
    // The old root must be saved before setRoot replaces it. The process id and test name in the
    // folder name keep test processes running side by side from sharing files.
    void SetUp() override {
        previous_ = engine::Resources::root();
        dir_ = fs::temp_directory_path() / ("level_data_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "data");
        engine::Resources::setRoot(dir_);
    }
    // The root is put back before the folder is deleted, so it does not point at a directory that
    // is gone.
    void TearDown() override {
        engine::Resources::setRoot(previous_);
        fs::remove_all(dir_);
    }
    // Binary mode keeps bytes that look like line ends unchanged. The stream closes on return, so
    // the file is complete when the test reads it, and an empty vector gives a file of zero
    // length.
    void write(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::ofstream out(dir_ / "data" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path dir_, previous_;
};

}  // namespace

TEST(LevelData, DecodesLevelsAsAStandardWriterLaysThemOut) {
    struct Case {
        const char* name;
        nrbftest::FixtureLevel level;
    };
    nrbftest::FixtureLevel empty;
    nrbftest::FixtureLevel onePalette;
    onePalette.palettes = {{{1, 0, 0, 1}, {0.25f, 0.5f, 0.75f, 0.5f}}};
    // The capacity is larger than what is stored, so the decoder has to go by the list's size and
    // not by the length of its array.
    onePalette.paletteCapacity = 4;
    nrbftest::FixtureLevel twoPalettes;
    // Empty palettes on both sides of a filled one check that palettes keep their positions and
    // that an empty one is not dropped.
    twoPalettes.palettes = {{}, {{0, 1, 0, 1}}, {}};
    nrbftest::FixtureLevel sensors;
    // The index -1 and the coordinate -1.5 must come through unchanged. With three sensors and a
    // capacity of 6, three slots are left over as the null tail.
    sensors.sensors = {{2, {1, 2, 3}}, {0, {-1.5f, 0, 4}}, {-1, {0, 0, 0}}};
    sensors.listCapacity = 6;
    nrbftest::FixtureLevel full = onePalette;
    // The entries are copied but not listCapacity, so this case combines both lists without
    // repeating the spare sensor slots.
    full.sensors = sensors.sensors;
    full.shareEmptyColorArray = false;
    full.palettes.push_back({});

    for (const Case& c : {Case{"empty", empty}, Case{"one palette at capacity 4", onePalette},
                          Case{"palettes with a shared empty array", twoPalettes},
                          Case{"sensors with a null tail", sensors}, Case{"palettes and sensors", full}}) {
        SCOPED_TRACE(c.name);
        std::optional<Level> got = LevelDataMngr::decodeLevelData(nrbftest::writeLevel(c.level));
        // The presence and size checks are fatal because the lines after them dereference the
        // optional and index both lists in step.
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(got->colorDatas.size(), c.level.palettes.size());
        for (std::size_t p = 0; p < c.level.palettes.size(); ++p) {
            const auto& want = c.level.palettes[p];
            const auto& have = got->colorDatas[p].colors;
            ASSERT_EQ(have.size(), want.size()) << "only the first _size colours count";
            for (std::size_t k = 0; k < want.size(); ++k) {
                engine::Color col = have[k];
                EXPECT_EQ(col, engine::Color(want[k][0], want[k][1], want[k][2], want[k][3]));
            }
        }
        ASSERT_EQ(got->sensorDatas.size(), c.level.sensors.size());
        for (std::size_t s = 0; s < c.level.sensors.size(); ++s) {
            EXPECT_EQ(got->sensorDatas[s].colorIndex, c.level.sensors[s].colorIndex);
            engine::Vector3 p = got->sensorDatas[s].localPosition;
            const auto& w = c.level.sensors[s].position;
            EXPECT_EQ(p, engine::Vector3(w[0], w[1], w[2]));
        }
    }
}

TEST(LevelData, NullRootGivesNoLevelAndNoBytesAnEmptyOne) {
    nrbftest::Writer w;
    // The header names record 0 as the root and a null record follows. That yields an empty
    // optional, while input of zero bytes yields a level with two empty lists, so callers can tell
    // the two apart.
    w.header(0).library(2).null().end();
    EXPECT_FALSE(LevelDataMngr::decodeLevelData(w.out).has_value());
    auto none = LevelDataMngr::decodeLevelData({});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->colorDatas.empty());
    EXPECT_TRUE(none->sensorDatas.empty());
}

TEST(LevelData, NullListsAreEmpty) {
    nrbftest::Writer w;
    w.header(1).library(2);
    w.classRecord(1, "LevelDataMngr+LevelData",
                  {{"colorDatas", nrbftest::kSystemClass, 0, "L"}, {"sensorDatas", nrbftest::kSystemClass, 0, "L"}}, 2);
    // The values follow in the order the members were declared: first colorDatas, then
    // sensorDatas.
    w.null().null().end();
    auto got = LevelDataMngr::decodeLevelData(w.out);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->colorDatas.empty());
    EXPECT_TRUE(got->sensorDatas.empty());
}

TEST(LevelData, WrongShapesAreErrors) {
    using Bytes = std::vector<unsigned char>;
    // Starts from a valid level with one colour and one sensor and applies a single edit, so the
    // resulting error can be put down to that edit.
    auto level = [](const std::function<void(nrbftest::FixtureLevel&)>& edit) {
        nrbftest::FixtureLevel l;
        l.palettes = {{{1, 1, 1, 1}}};
        l.sensors = {{0, {1, 2, 3}}};
        edit(l);
        return nrbftest::writeLevel(l);
    };
    // Patches the first _size of the palette list (a count written right after "ref 5").
    auto withPaletteSize = [&](std::int32_t size) {
        Bytes b = level([](nrbftest::FixtureLevel&) {});
        const unsigned char pattern[] = {0x09, 5, 0, 0, 0};
        auto it = std::search(b.begin(), b.end(), std::begin(pattern), std::end(pattern));
        EXPECT_NE(it, b.end());
        auto at = static_cast<std::size_t>(it - b.begin()) + 5;
        // The count is stored low byte first. A size of 9 becomes 09 00 00 00, and -1 becomes four
        // FF bytes, because the cast keeps the low eight bits of each shift.
        for (int k = 0; k < 4; ++k) b[at + static_cast<std::size_t>(k)] = static_cast<unsigned char>(size >> (8 * k));
        return b;
    };
    // A level whose only sensor holds a non-finite coordinate.
    auto nanSensor = level([](nrbftest::FixtureLevel& l) { l.sensors[0].position[1] = std::nanf(""); });
    // Component 2 of a colour is b, as component 1 of a position is y. The expected messages name
    // these letters, which shows that the error points at the exact field.
    auto infColour = level([](nrbftest::FixtureLevel& l) { l.palettes[0][0][2] = INFINITY; });

    // The list claims one item and its array has one slot, which holds null. Unlike the null tail
    // beyond the size, a null inside the counted range is an error, and the message gives its
    // index.
    nrbftest::Writer nullElement;
    {
        auto& w = nullElement;
        w.header(1).library(2);
        w.classRecord(1, "LevelDataMngr+LevelData",
                      {{"colorDatas", nrbftest::kSystemClass, 0, "L"}, {"sensorDatas", nrbftest::kSystemClass, 0, "L"}},
                      2);
        // References point forward: the root's members name record 3 before it has been written,
        // so the decoder cannot resolve them until later records are read.
        w.ref(3).null();
        w.classRecord(3, "L", nrbftest::listMembers("LevelDataMngr+ColorData[]"));
        w.ref(5).i32(1).i32(1);
        w.classArray(5, 1, "LevelDataMngr+ColorData", 2).null().end();
    }
    // The sole element refers to record 6, a well-formed object whose class is not the palette
    // class, so the failure comes from the type and not from the stream.
    nrbftest::Writer wrongElement;
    {
        auto& w = wrongElement;
        w.header(1).library(2);
        w.classRecord(1, "LevelDataMngr+LevelData",
                      {{"colorDatas", nrbftest::kSystemClass, 0, "L"}, {"sensorDatas", nrbftest::kSystemClass, 0, "L"}},
                      2);
        w.ref(3).null();
        w.classRecord(3, "L", nrbftest::listMembers("X[]"));
        w.ref(5).i32(1).i32(1);
        w.classArray(5, 1, "X", 2).ref(6);
        w.classRecord(6, "LevelDataMngr+Other", {}, 2).end();
    }
    // Here _size is declared as a float. Its value 1.0 is a whole number, yet it must be refused
    // and not converted.
    nrbftest::Writer sizeNotInt;
    {
        auto& w = sizeNotInt;
        w.header(1).library(2);
        w.classRecord(1, "LevelDataMngr+LevelData",
                      {{"colorDatas", nrbftest::kSystemClass, 0, "L"}, {"sensorDatas", nrbftest::kSystemClass, 0, "L"}},
                      2);
        w.ref(3).null();
        w.classRecord(3, "L",
                      {{"_items", nrbftest::kClass, 0, "X[]", 2}, {"_size", nrbftest::kPrimitive, nrbftest::kSingle}});
        w.null().f32(1).end();
    }

    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // Both ends of the size range are covered: 9 is more than the four slots of the array, and -1
    // lies below zero. The fragments include the numbers, so a message that reports the wrong
    // count fails as well.
    const std::vector<Case> cases = {
        {"wrong root class", level([](nrbftest::FixtureLevel& l) { l.rootClass = "LevelDataMngr+Other"; }),
         "expected a LevelDataMngr+LevelData"},
        {"size past the array", withPaletteSize(9), "has 9 items but room for 4"},
        {"negative size", withPaletteSize(-1), "has -1 items"},
        {"null element", nullElement.out, "colorDatas[0] is null"},
        {"element of another class", wrongElement.out, "expected a LevelDataMngr+ColorData"},
        {"size of the wrong type", sizeNotInt.out, "_size is not a 32-bit integer"},
        {"NaN position", nanSensor, "y is not a finite number"},
        {"infinite colour", infColour, "b is not a finite number"},
        {"stream that does not decode", Bytes{0x00, 0x01}, "unexpected end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectError(c.bytes, c.error);
    }
}

// One palette record listed many times, each use a long colour list: the mapped size is capped.
TEST(LevelData, SharedRecordsCannotMultiplyTheLevel) {
    // The stream holds one palette record and 1,000 colour records, but following each reference
    // would produce 1,100 * 1,000 = 1,100,000 colours. A limit on records or bytes read would miss
    // this growth.
    const std::int32_t uses = 1100, colours = 1000;
    nrbftest::Writer w;
    w.header(1).library(2);
    w.classRecord(1, "LevelDataMngr+LevelData",
                  {{"colorDatas", nrbftest::kSystemClass, 0, "L"}, {"sensorDatas", nrbftest::kSystemClass, 0, "L"}}, 2);
    w.ref(3).null();
    w.classRecord(3, "L", nrbftest::listMembers("LevelDataMngr+ColorData[]"));
    w.ref(5).i32(uses).i32(0);
    w.classArray(5, uses, "LevelDataMngr+ColorData", 2);
    for (int k = 0; k < uses; ++k) w.ref(6);
    w.classRecord(6, "LevelDataMngr+ColorData", {{"colors", nrbftest::kSystemClass, 0, "L2"}}, 2).ref(7);
    w.classRecord(7, "L2", nrbftest::listMembers("LevelDataMngr+ColorSerializer[]"));
    w.ref(8).i32(colours).i32(0);
    w.classArray(8, colours, "LevelDataMngr+ColorSerializer", 2);
    for (int k = 0; k < colours; ++k) {
        // The first colour spells out the class layout under id -1, and later ones refer back to
        // it, so k = 1 gets id -2 and the last gets -1000. Negative ids stay clear of records 1 to
        // 8.
        if (k == 0)
            w.classRecord(-1, "LevelDataMngr+ColorSerializer",
                          {{"r", nrbftest::kPrimitive, nrbftest::kSingle},
                           {"g", nrbftest::kPrimitive, nrbftest::kSingle},
                           {"b", nrbftest::kPrimitive, nrbftest::kSingle},
                           {"a", nrbftest::kPrimitive, nrbftest::kSingle}},
                          2);
        else
            w.classWithId(-1 - k, -1);
        w.f32(0).f32(0).f32(0).f32(1);
    }
    w.end();
    // Guards the test's own premise: if the limit were raised to 1,100,000 or more, the stream
    // would no longer exceed it and the test would stop here.
    ASSERT_GT(static_cast<std::size_t>(uses) * colours, LevelDataMngr::kMaxItems);
    expectError(w.out, "items in the level");
}

TEST(LevelData, DamagedFilesGiveErrorsOnly) {
    nrbftest::FixtureLevel l;
    l.palettes = {{{1, 0, 0, 1}, {0, 1, 0, 1}}, {}};
    l.sensors = {{1, {1, 2, 3}}, {0, {4, 5, 6}}};
    const std::vector<unsigned char> good = nrbftest::writeLevel(l);
    // The fixed seed repeats the same 2000 damaged inputs on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::vector<unsigned char> bad = good;
        bad[rng() % bad.size()] = static_cast<unsigned char>(rng());
        // About a third of the rounds also cut the stream to between 0 and size - 1 bytes, which
        // includes an empty input.
        if (rng() % 3 == 0) bad.resize(rng() % bad.size());
        try {
            // The result is ignored, since a changed byte may still form a valid level. The test
            // fails when something other than LevelDataError is thrown or the process crashes.
            LevelDataMngr::decodeLevelData(bad);
        } catch (const LevelDataError&) {
        }
    }
}

TEST_F(LevelFileTest, ReadsLevelFilesByNumber) {
    auto missing = LevelDataMngr::readLevelData(3);
    ASSERT_TRUE(missing.has_value()) << "a missing file is a new, empty level";
    EXPECT_TRUE(missing->colorDatas.empty());
    EXPECT_TRUE(missing->sensorDatas.empty());

    write("level_4", {});
    auto empty = LevelDataMngr::readLevelData(4);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->colorDatas.empty());

    nrbftest::FixtureLevel l;
    l.sensors = {{7, {1, 2, 3}}};
    write("level_12", nrbftest::writeLevel(l));
    auto got = LevelDataMngr::readLevelData(12);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->sensorDatas.size(), 1u);
    EXPECT_EQ(got->sensorDatas[0].colorIndex, 7);

    // Unlike a missing or empty file, a file with unreadable content must throw, and the message
    // has to carry the relative path so that the bad level can be found.
    write("level_5", {0x00, 0x01, 0x02});
    try {
        LevelDataMngr::readLevelData(5);
        ADD_FAILURE() << "a damaged file decoded";
    } catch (const LevelDataError& e) {
        EXPECT_NE(std::string(e.what()).find("data/level_5"), std::string::npos) << e.what();
    }

    // No file for a negative level number.
    auto negative = LevelDataMngr::readLevelData(-1);
    ASSERT_TRUE(negative.has_value());
    EXPECT_TRUE(negative->sensorDatas.empty());
}

TEST_F(LevelFileTest, OversizedFileIsRefusedBeforeReading) {
    {
        // The inner scope closes the stream before the resize, which needs an existing file to
        // work on.
        std::ofstream out(dir_ / "data" / "level_6", std::ios::binary);
    }
    // One byte above the limit is the smallest size that has to be refused. Growing the file this
    // way avoids building its content in memory.
    fs::resize_file(dir_ / "data" / "level_6", LevelDataMngr::kMaxFileBytes + 1);
    EXPECT_THROW(LevelDataMngr::readLevelData(6), LevelDataError);
}
