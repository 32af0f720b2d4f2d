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

// A short stream may not decode into much more memory than it takes: a null run of a million elements
// in 30 bytes is refused, as is a long run of small records past an absolute cap; streams that really
// hold their data still decode.
TEST(Nrbf, DecodedMemoryIsBoundedByTheStreamSize) {
    Writer nulls;
    nulls.header().u8(0x10).i32(1).i32(1'000'000).nulls(1'000'000).end();
    ASSERT_LT(nulls.out.size(), 40u);
    expectError(nulls.out, "bytes of memory");

    // 20000 Int32 elements in 80 KB decode (the values take a few times the bytes).
    Writer ints;
    ints.header().u8(0x0F).i32(1).i32(20000).u8(8);
    for (int k = 0; k < 20000; ++k) ints.i32(k);
    ints.end();
    Document doc = parse(ints.out);
    ASSERT_EQ(doc.root()->values.size(), 20000u);
    EXPECT_EQ(doc.root()->values[19999].i, 19999);

    // Class members and records count too: 2000 records of one member each.
    Writer many;
    many.header().library(2).u8(0x10).i32(1).i32(2000);
    many.classRecord(2, "Item", {{"v", 0, 8}}, 2).i32(0);
    for (int k = 1; k < 2000; ++k) many.classWithId(k + 2, 2).i32(k);
    many.end();
    ASSERT_NO_THROW(parse(many.out));
    Limits tight;
    tight.maxMemory = 100'000;
    expectError(many.out, "more than 100000 bytes of memory", tight);
}

// A level stream laid out byte by byte from the published record layouts (not by our writer): a level
// whose palette list is null and whose sensor list holds one sensor in an array of room two.
TEST(Nrbf, DecodesAHandLaidStream) {
    const std::vector<unsigned char> bytes = {
        // SerializationHeaderRecord: type 0, RootId 1, HeaderId -1, MajorVersion 1, MinorVersion 0
        0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        // BinaryLibrary: type 12, LibraryId 2, LibraryName (length-prefixed, 6) "Levels"
        0x0C, 0x02, 0x00, 0x00, 0x00, 0x06, 'L', 'e', 'v', 'e', 'l', 's',
        // ClassWithMembersAndTypes: type 5, ObjectId 1, Name (23) "LevelDataMngr+LevelData", MemberCount 2
        0x05, 0x01, 0x00, 0x00, 0x00, 0x17, 'L', 'e', 'v', 'e', 'l', 'D', 'a', 't', 'a', 'M', 'n', 'g', 'r', '+',
        'L', 'e', 'v', 'e', 'l', 'D', 'a', 't', 'a', 0x02, 0x00, 0x00, 0x00,
        //   MemberNames: (10) "colorDatas", (11) "sensorDatas"
        0x0A, 'c', 'o', 'l', 'o', 'r', 'D', 'a', 't', 'a', 's', 0x0B, 's', 'e', 'n', 's', 'o', 'r', 'D', 'a', 't',
        'a', 's',
        //   BinaryTypeEnums: SystemClass 3, SystemClass 3; AdditionalInfos: the class names (4) "List", "List"
        0x03, 0x03, 0x04, 'L', 'i', 's', 't', 0x04, 'L', 'i', 's', 't',
        //   LibraryId 2
        0x02, 0x00, 0x00, 0x00,
        //   colorDatas: ObjectNull (type 10); sensorDatas: MemberReference (type 9) to id 3
        0x0A, 0x09, 0x03, 0x00, 0x00, 0x00,
        // SystemClassWithMembersAndTypes: type 4, ObjectId 3, Name (4) "List", MemberCount 3,
        0x04, 0x03, 0x00, 0x00, 0x00, 0x04, 'L', 'i', 's', 't', 0x03, 0x00, 0x00, 0x00,
        //   MemberNames (6) "_items", (5) "_size", (8) "_version"
        0x06, '_', 'i', 't', 'e', 'm', 's', 0x05, '_', 's', 'i', 'z', 'e', 0x08, '_', 'v', 'e', 'r', 's', 'i', 'o',
        'n',
        //   BinaryTypeEnums: Class 4, Primitive 0, Primitive 0; AdditionalInfos: ClassTypeInfo
        //   {(8) "Sensor[]", LibraryId 2}, Int32 (8), Int32 (8)
        0x04, 0x00, 0x00, 0x08, 'S', 'e', 'n', 's', 'o', 'r', '[', ']', 0x02, 0x00, 0x00, 0x00, 0x08, 0x08,
        //   _items: MemberReference to id 4; _size 1; _version 7
        0x09, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
        // BinaryArray: type 7, ObjectId 4, BinaryArrayTypeEnum Single 0, Rank 1, Lengths {2},
        //   TypeEnum Class 4, AdditionalTypeInfo ClassTypeInfo {(29) "LevelDataMngr+ColorSensorData", 2}
        0x07, 0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x1D, 'L', 'e',
        'v', 'e', 'l', 'D', 'a', 't', 'a', 'M', 'n', 'g', 'r', '+', 'C', 'o', 'l', 'o', 'r', 'S', 'e', 'n', 's',
        'o', 'r', 'D', 'a', 't', 'a', 0x02, 0x00, 0x00, 0x00,
        //   elements: MemberReference to id 5, ObjectNull
        0x09, 0x05, 0x00, 0x00, 0x00, 0x0A,
        // ClassWithMembersAndTypes: type 5, ObjectId 5, Name (29) "LevelDataMngr+ColorSensorData", 2 members
        0x05, 0x05, 0x00, 0x00, 0x00, 0x1D, 'L', 'e', 'v', 'e', 'l', 'D', 'a', 't', 'a', 'M', 'n', 'g', 'r', '+',
        'C', 'o', 'l', 'o', 'r', 'S', 'e', 'n', 's', 'o', 'r', 'D', 'a', 't', 'a', 0x02, 0x00, 0x00, 0x00,
        //   (10) "colorIndex", (13) "localPosition"
        0x0A, 'c', 'o', 'l', 'o', 'r', 'I', 'n', 'd', 'e', 'x', 0x0D, 'l', 'o', 'c', 'a', 'l', 'P', 'o', 's', 'i',
        't', 'i', 'o', 'n',
        //   Primitive 0, Class 4; Int32 (8), ClassTypeInfo {(31) "LevelDataMngr+Vector3Serializer", 2}
        0x00, 0x04, 0x08, 0x1F, 'L', 'e', 'v', 'e', 'l', 'D', 'a', 't', 'a', 'M', 'n', 'g', 'r', '+', 'V', 'e',
        'c', 't', 'o', 'r', '3', 'S', 'e', 'r', 'i', 'a', 'l', 'i', 'z', 'e', 'r', 0x02, 0x00, 0x00, 0x00,
        //   LibraryId 2; colorIndex 3; localPosition: an inline class record follows
        0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
        // ClassWithMembersAndTypes: type 5, ObjectId 6, Name (31) "LevelDataMngr+Vector3Serializer", 3 members
        0x05, 0x06, 0x00, 0x00, 0x00, 0x1F, 'L', 'e', 'v', 'e', 'l', 'D', 'a', 't', 'a', 'M', 'n', 'g', 'r', '+',
        'V', 'e', 'c', 't', 'o', 'r', '3', 'S', 'e', 'r', 'i', 'a', 'l', 'i', 'z', 'e', 'r', 0x03, 0x00, 0x00,
        0x00,
        //   "x", "y", "z"; Primitive 0 (x3); Single 11 (x3); LibraryId 2
        0x01, 'x', 0x01, 'y', 0x01, 'z', 0x00, 0x00, 0x00, 0x0B, 0x0B, 0x0B, 0x02, 0x00, 0x00, 0x00,
        //   x 1.0f (0x3F800000), y -2.5f (0xC0200000), z 0.5f (0x3F000000), little-endian
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0, 0x00, 0x00, 0x00, 0x3F,
        // MessageEnd: type 11
        0x0B,
    };
    Document doc = parse(bytes);
    const Record* root = doc.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->className(), "LevelDataMngr+LevelData");
    EXPECT_EQ(root->member("colorDatas")->kind, Value::Kind::Null);
    const Record* list = doc.resolve(*root->member("sensorDatas"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->id, 3);
    EXPECT_EQ(list->member("_size")->i, 1);
    EXPECT_EQ(list->member("_version")->i, 7);
    const Record* items = doc.resolve(*list->member("_items"));
    ASSERT_TRUE(items && items->isArray);
    ASSERT_EQ(items->values.size(), 2u);
    EXPECT_EQ(items->values[1].kind, Value::Kind::Null);
    const Record* sensor = doc.resolve(items->values[0]);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->className(), "LevelDataMngr+ColorSensorData");
    EXPECT_EQ(sensor->member("colorIndex")->i, 3);
    const Record* p = doc.resolve(*sensor->member("localPosition"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 6);
    EXPECT_FLOAT_EQ(static_cast<float>(p->member("x")->f), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(p->member("y")->f), -2.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(p->member("z")->f), 0.5f);
    EXPECT_EQ(doc.objects.size(), 5u);
}
