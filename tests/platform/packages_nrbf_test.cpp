#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/packages/Nrbf.h"
#include "tests/platform/nrbf_writer.h"

using namespace engine::nrbf;
using nrbftest::Writer;

namespace {

std::vector<unsigned char> sampleLevel() {
    nrbftest::FixtureLevel level;
    level.palettes = {{{1, 0, 0, 1}, {0, 0.5f, 1, 1}}, {}, {}};
    level.sensors = {{1, {1, 2, 3}}, {0, {-1, 0, 4}}};
    return nrbftest::writeLevel(level);
}

// Expects parse to fail with a message containing `fragment`.
void expectError(const std::vector<unsigned char>& bytes, const std::string& fragment, const Limits& limits = {}) {
    try {
        parse(bytes, limits);
        ADD_FAILURE() << "decoded, expected an error about \"" << fragment << "\"";
    } catch (const NrbfError& e) {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
}

}  // namespace

TEST(Nrbf, DecodesClassesListsArraysAndValueRecords) {
    Document doc = parse(sampleLevel());
    const Record* root = doc.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->className(), "LevelDataMngr+LevelData");
    const Record* list = doc.resolve(*root->member("colorDatas"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->member("_size")->i, 3);
    EXPECT_EQ(list->member("_size")->type, PrimitiveType::Int32);
    const Record* items = doc.resolve(*list->member("_items"));
    ASSERT_TRUE(items && items->isArray);
    ASSERT_EQ(items->values.size(), 4u);
    EXPECT_EQ(items->values[3].kind, Value::Kind::Null) << "capacity tail";

    const Record* palette = doc.resolve(items->values[0]);
    const Record* colors = doc.resolve(*doc.resolve(*palette->member("colors"))->member("_items"));
    ASSERT_EQ(colors->values.size(), 4u) << "the value tail is written out";
    const Record* second = doc.resolve(colors->values[1]);
    EXPECT_EQ(second->className(), "LevelDataMngr+ColorSerializer") << "a later record reuses the metadata";
    EXPECT_FLOAT_EQ(static_cast<float>(second->member("g")->f), 0.5f);
    EXPECT_EQ(second->member("g")->type, PrimitiveType::Single);

    // The two empty palettes share one zero-length array.
    const Record* e1 = doc.resolve(*doc.resolve(*doc.resolve(items->values[1])->member("colors"))->member("_items"));
    const Record* e2 = doc.resolve(*doc.resolve(*doc.resolve(items->values[2])->member("colors"))->member("_items"));
    EXPECT_EQ(e1, e2);
    EXPECT_TRUE(e1->values.empty());
}

TEST(Nrbf, ReadsPrimitivesStringsAndLongLengths) {
    std::string longName(300, 'n');  // a two-byte length prefix
    Writer w;
    w.header(1).library(2);
    w.classRecord(1, longName,
                  {{"i", nrbftest::kPrimitive, nrbftest::kInt32},
                   {"f", nrbftest::kPrimitive, nrbftest::kSingle},
                   {"s", 1},
                   {"o", 2}},
                  2);
    w.i32(-7).f32(2.5f);
    w.u8(0x06).i32(5).str("hello");  // inline string record
    w.u8(0x08).u8(6);  // a typed primitive: Double
    double d = -0.25;
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int k = 0; k < 8; ++k) w.u8((bits >> (8 * k)) & 0xFF);
    // A primitive array record and an object array with a null run.
    w.u8(0x0F).i32(6).i32(3).u8(8).i32(1).i32(2).i32(3);
    w.u8(0x10).i32(7).i32(3).ref(6).nulls(2);
    w.end();
    Document doc = parse(w.out);
    const Record* root = doc.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->className(), longName);
    EXPECT_EQ(root->member("i")->i, -7);
    EXPECT_FLOAT_EQ(static_cast<float>(root->member("f")->f), 2.5f);
    const Record* s = doc.resolve(*root->member("s"));
    EXPECT_EQ(doc.strings.at(s->values.at(0).index), "hello");
    EXPECT_EQ(doc.find(5), s) << "a string record with a positive id can be referenced";
    EXPECT_DOUBLE_EQ(root->member("o")->f, -0.25);
    const Record* prim = doc.find(6);
    ASSERT_NE(prim, nullptr);
    ASSERT_EQ(prim->values.size(), 3u);
    EXPECT_EQ(prim->values[2].i, 3);
    const Record* objs = doc.find(7);
    ASSERT_EQ(objs->values.size(), 3u);
    EXPECT_EQ(doc.resolve(objs->values[0]), prim);
    EXPECT_EQ(objs->values[2].kind, Value::Kind::Null);
    EXPECT_EQ(root->member("missing"), nullptr);
}

TEST(Nrbf, NullRootDecodesToNoRecord) {
    Writer w;
    w.header(0).library(2).null().end();
    Document doc = parse(w.out);
    EXPECT_EQ(doc.root(), nullptr);
}

TEST(Nrbf, MalformedStreamsGiveClearErrors) {
    struct Case {
        const char* name;
        std::function<void(Writer&)> build;
        const char* error;
    };
    auto root = [](Writer& w, std::int32_t id = 1) {
        w.classRecord(id, "A", {{"x", nrbftest::kPrimitive, nrbftest::kInt32}}, 2);
        w.i32(1);
    };
    const std::vector<Case> cases = {
        {"empty", [](Writer&) {}, "unexpected end"},
        {"not a header", [](Writer& w) { w.u8(0x0B); }, "does not start with a header"},
        {"bad version", [](Writer& w) { w.header(1, 2, 0).end(); }, "version 2.0"},
        {"no end record", [&](Writer& w) { w.header().library(2); root(w); }, "unexpected end"},
        {"trailing data", [&](Writer& w) { w.header().library(2); root(w); w.end().u8(0); }, "after the end"},
        {"undefined root", [&](Writer& w) { w.header(9).library(2); root(w); w.end(); }, "root object id 9"},
        {"undeclared library", [&](Writer& w) { w.header(); root(w); w.end(); }, "library id 2"},
        {"dangling reference",
         [](Writer& w) {
             w.header().library(2).classRecord(1, "A", {{"x", 2}}, 2);
             w.ref(42).end();
         },
         "undefined object id 42"},
        {"non-positive reference",
         [](Writer& w) {
             w.header().library(2).classRecord(1, "A", {{"x", 2}}, 2);
             w.ref(-3).end();
         },
         "non-positive id"},
        {"duplicate id", [&](Writer& w) { w.header().library(2); root(w); root(w); w.end(); }, "defined twice"},
        {"negative top-level id", [&](Writer& w) { w.header(-1).library(2); root(w, -1); w.end(); }, "not positive"},
        {"unknown metadata", [](Writer& w) { w.header().classWithId(1, 77).end(); }, "metadata id 77"},
        {"untyped class", [](Writer& w) { w.header().u8(0x02).i32(1).str("A").i32(0).end(); }, "without member types"},
        {"unknown record", [](Writer& w) { w.header().u8(0x15).end(); }, "record type 21"},
        {"reference outside an object", [](Writer& w) { w.header().ref(1).end(); }, "outside an object"},
        {"negative member count", [](Writer& w) { w.header().u8(0x04).i32(1).str("A").i32(-1); }, "negative member"},
        {"member count past the data", [](Writer& w) { w.header().u8(0x04).i32(1).str("A").i32(1000000); },
         "member count"},
        {"unknown member type",
         [](Writer& w) { w.header().u8(0x04).i32(1).str("A").i32(1).str("x").u8(9).end(); }, "member type 9"},
        {"unknown primitive type",
         [](Writer& w) { w.header().u8(0x04).i32(1).str("A").i32(1).str("x").u8(0).u8(4).end(); },
         "primitive type 4"},
        {"string length past the data", [](Writer& w) { w.header().u8(0x06).i32(1).u8(0x7F).end(); },
         "unexpected end"},
        {"string length over five bytes",
         [](Writer& w) { w.header().u8(0x06).i32(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x0F); },
         "length out of range"},
        {"rank 2",
         [](Writer& w) { w.header().u8(0x07).i32(1).u8(0).i32(2).i32(1).i32(1).u8(0).u8(8).end(); }, "rank 2"},
        {"negative array length", [](Writer& w) { w.header().u8(0x10).i32(1).i32(-5).end(); },
         "negative array length"},
        {"huge array of nulls", [](Writer& w) { w.header().u8(0x10).i32(1).i32(0x7FFFFFFF).nulls(0x7FFFFFFF).end(); },
         "exceeds the limit"},
        {"primitive array past the data", [](Writer& w) { w.header().u8(0x0F).i32(1).i32(1000).u8(8).end(); },
         "exceeds the data"},
        {"null run past the array", [](Writer& w) { w.header().u8(0x10).i32(1).i32(2).nulls(3).end(); },
         "null run longer"},
        {"null run in a member",
         [](Writer& w) { w.header().library(2).classRecord(1, "A", {{"x", 2}}, 2).nulls(2).end(); },
         "outside an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        c.build(w);
        expectError(w.out, c.error);
    }
}

TEST(Nrbf, NestingAndElementLimitsHold) {
    // Inline records nested through object members, one level per record.
    Writer w;
    w.header().library(2);
    const int depth = 200;
    for (int k = 0; k < depth; ++k) w.classRecord(k + 1, "Node", {{"next", 2}}, 2);
    w.null().end();
    expectError(w.out, "nested too deeply");

    Writer small;
    small.header().u8(0x10).i32(1).i32(10).nulls(10).end();
    Limits limits;
    limits.maxElements = 5;
    expectError(small.out, "exceeds the limit", limits);
    limits.maxElements = 10;
    EXPECT_NO_THROW(parse(small.out, limits));
}

// Every cut of a valid stream fails cleanly, and random damage never does worse than an error.
TEST(Nrbf, TruncatedAndDamagedStreamsNeverCrash) {
    const std::vector<unsigned char> good = sampleLevel();
    ASSERT_NO_THROW(parse(good));
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(parse(cut), NrbfError) << "cut at " << n;
    }
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<unsigned char> bad = good;
        int flips = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < flips; ++k) bad[rng() % bad.size()] = static_cast<unsigned char>(rng());
        try {
            Document doc = parse(bad);
            // Whatever decodes resolves: every reference points at a record.
            for (const Record& r : doc.objects)
                for (const Value& v : r.values)
                    if (v.kind == Value::Kind::Reference) {
                        EXPECT_NE(doc.find(v.ref), nullptr);
                    }
        } catch (const NrbfError&) {
        }
    }
}
