/*
 * Appends tagged records to a byte vector and uses them to serialize a whole level graph. Writer's
 * calls return the writer itself so they chain, and it checks nothing: after a class or array
 * record, the caller must write exactly the values or elements it announced, in the declared
 * order. writeLevel does this for a FixtureLevel, going from the root object to its two lists,
 * their arrays, and then the palettes those arrays refer to. Objects are tied together by integer
 * ids, which may be referred to before the object itself is written.
 */
#pragma once
// Test-only writer of binary object record streams, to build level data fixtures byte by byte.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nrbftest {

enum : std::uint8_t { kPrimitive = 0, kSystemClass = 3, kClass = 4 };
enum : std::uint8_t { kInt32 = 8, kSingle = 11 };

// Filled by position in brace lists, so the order of the fields matters; binaryType decides which
// of the later fields classRecord writes.
struct Member {
    std::string name;
    std::uint8_t binaryType = kPrimitive;
    std::uint8_t primitive = kInt32;  // kPrimitive
    std::string className;  // kSystemClass, kClass
    std::int32_t library = 0;  // kClass
};

class Writer {
public:
    std::vector<unsigned char> out;

    Writer& u8(unsigned v) {
        out.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    Writer& i32(std::int32_t v) {
        // Goes through unsigned so the shifts are well defined for negative values. The low byte
        // comes first: 258 gives 02 01 00 00, and -1 gives four FF bytes.
        auto u = static_cast<std::uint32_t>(v);
        for (int k = 0; k < 4; ++k) u8((u >> (8 * k)) & 0xFF);
        return *this;
    }
    Writer& f32(float f) {
        std::uint32_t u;
        // Copies the bit pattern, so a float is stored as its four raw bytes with no conversion.
        std::memcpy(&u, &f, 4);
        return i32(static_cast<std::int32_t>(u));
    }
    // Length-prefixed string.
    Writer& str(std::string_view s) {
        std::size_t n = s.size();
        // Writes the length seven bits at a time, low bits first, with the high bit set while more
        // follow: 200 becomes C8 01. The loop runs at least once, so an empty string still gets
        // its single zero byte.
        do {
            unsigned b = n & 0x7F;
            n >>= 7;
            u8(n ? (b | 0x80) : b);
        } while (n);
        out.insert(out.end(), s.begin(), s.end());
        return *this;
    }
    Writer& header(std::int32_t root = 1, std::int32_t major = 1, std::int32_t minor = 0) {
        return u8(0x00).i32(root).i32(-1).i32(major).i32(minor);
    }
    Writer& library(std::int32_t id, std::string_view name = "Levels") { return u8(0x0C).i32(id).str(name); }
    Writer& end() { return u8(0x0B); }
    Writer& ref(std::int32_t id) { return u8(0x09).i32(id); }
    Writer& null() { return u8(0x0A); }
    // A run of nulls in an array.
    Writer& nulls(std::int32_t n) { return n < 256 ? u8(0x0D).u8(static_cast<unsigned>(n)) : u8(0x0E).i32(n); }

    // A class record with member types (a library id of 0 writes the system form); its values follow.
    Writer& classRecord(std::int32_t id, std::string_view name, const std::vector<Member>& members,
                        std::int32_t library = 0) {
        u8(library ? 0x05 : 0x04).i32(id).str(name).i32(static_cast<std::int32_t>(members.size()));
        // The layout comes in columns: all names, then all type bytes, then the extra type
        // details, each in member order. Merging these loops would change the format.
        for (auto& m : members) str(m.name);
        for (auto& m : members) u8(m.binaryType);
        for (auto& m : members) {
            if (m.binaryType == kPrimitive) u8(m.primitive);
            if (m.binaryType == kSystemClass) str(m.className);
            if (m.binaryType == kClass) str(m.className).i32(m.library);
        }
        // Must agree with the record tag chosen above: only the 0x05 form carries a trailing
        // library id.
        if (library) i32(library);
        return *this;
    }
    // Reuses the member layout of the earlier record whose id is metadataId, so only the values
    // follow.
    Writer& classWithId(std::int32_t id, std::int32_t metadataId) { return u8(0x01).i32(id).i32(metadataId); }
    // A one-dimensional array of class elements; its elements follow.
    Writer& classArray(std::int32_t id, std::int32_t length, std::string_view elementClass, std::int32_t library) {
        return u8(0x07).i32(id).u8(0).i32(1).i32(length).u8(kClass).str(elementClass).i32(library);
    }
};

// What a level fixture holds, written the way a standard writer lays it out.
struct FixtureSensor {
    std::int32_t colorIndex = 0;
    std::array<float, 3> position{};
};
struct FixtureLevel {
    // One inner vector per palette, each colour as r, g, b, a.
    std::vector<std::vector<std::array<float, 4>>> palettes;
    std::vector<FixtureSensor> sensors;
    int paletteCapacity = 4;  // room in each colour array; the tail is written as zero colours
    int listCapacity = 4;  // room in the palette and sensor arrays; the tail is nulls
    bool shareEmptyColorArray = true;  // every empty palette points at one zero-length array
    std::string rootClass = "LevelDataMngr+LevelData";
};

inline const char* kLib = "Levels";

// The 2 is the library id that writeLevel declares at the start; the two must stay equal.
inline std::vector<Member> listMembers(const std::string& itemArrayClass) {
    return {{"_items", kClass, 0, itemArrayClass, 2}, {"_size", kPrimitive, kInt32}, {"_version", kPrimitive, kInt32}};
}

// Ids are fixed by range: 1 root, 2 library, 3 and 4 the lists, 5 and 6 their arrays, sensors from
// 50 up, palettes from 100 up. Inline values take negative ids, positions from -10 down and
// colours from -1000 down. New objects need ids outside these ranges.
inline std::vector<unsigned char> writeLevel(const FixtureLevel& level) {
    Writer w;
    w.header(1).library(2, kLib);
    w.classRecord(1, level.rootClass,
                  {{"colorDatas", kSystemClass, 0, "System.Collections.Generic.List`1[[LevelDataMngr+ColorData]]"},
                   {"sensorDatas", kSystemClass, 0,
                    "System.Collections.Generic.List`1[[LevelDataMngr+ColorSensorData]]"}},
                  2);
    w.ref(3).ref(4);
    auto palettes = static_cast<std::int32_t>(level.palettes.size());
    auto sensors = static_cast<std::int32_t>(level.sensors.size());
    // Capacity never drops below the count: with listCapacity 4, one palette gives 4 slots, three
    // of them null, while six palettes give 6 slots and no nulls.
    int paletteCap = std::max<int>(level.listCapacity, palettes);
    int sensorCap = std::max<int>(level.listCapacity, sensors);
    w.classRecord(3, "System.Collections.Generic.List`1[[LevelDataMngr+ColorData]]",
                  listMembers("LevelDataMngr+ColorData[]"));
    // Values for _items, _size and _version; the version is simply written as the count.
    w.ref(5).i32(palettes).i32(palettes);
    w.classRecord(4, "System.Collections.Generic.List`1[[LevelDataMngr+ColorSensorData]]",
                  listMembers("LevelDataMngr+ColorSensorData[]"));
    w.ref(6).i32(sensors).i32(sensors);

    std::int32_t next = 100;
    std::vector<std::int32_t> paletteIds;
    w.classArray(5, paletteCap, "LevelDataMngr+ColorData", 2);
    for (int k = 0; k < palettes; ++k) {
        paletteIds.push_back(next);
        w.ref(next);
        // Each palette reserves three ids: itself, its colour list and its colour array, so the
        // first uses 100, 101 and 102.
        next += 3;
    }
    if (paletteCap > palettes) w.nulls(paletteCap - palettes);

    w.classArray(6, sensorCap, "LevelDataMngr+ColorSensorData", 2);
    for (int k = 0; k < sensors; ++k) {
        const FixtureSensor& s = level.sensors[static_cast<std::size_t>(k)];
        // The first sensor spells out the class layout; later ones point back to id 50.
        if (k == 0) {
            w.classRecord(50, "LevelDataMngr+ColorSensorData",
                          {{"colorIndex", kPrimitive, kInt32},
                           {"localPosition", kClass, 0, "LevelDataMngr+Vector3Serializer", 2}},
                          2);
        } else {
            w.classWithId(50 + k, 50);
        }
        w.i32(s.colorIndex);
        if (k == 0) {
            // The position is written in place as the member's value, not as a reference, so it
            // must come right after colorIndex.
            w.classRecord(-10, "LevelDataMngr+Vector3Serializer",
                          {{"x", kPrimitive, kSingle}, {"y", kPrimitive, kSingle}, {"z", kPrimitive, kSingle}}, 2);
        } else {
            w.classWithId(-10 - k, -10);
        }
        w.f32(s.position[0]).f32(s.position[1]).f32(s.position[2]);
    }
    // Null tail: one single null, then a run.
    if (sensorCap > sensors) {
        w.null();
        // With one sensor and four slots, this writes a run of 2 after the single null; a gap of
        // one needs no run.
        if (sensorCap - sensors > 1) w.nulls(sensorCap - sensors - 1);
    }

    bool colorMetaWritten = false, colorListMetaWritten = false, paletteMetaWritten = false;
    std::int32_t colorMeta = -1000, emptyArray = 0, colorListMeta = 0, paletteMeta = 0;
    std::int32_t valueId = -1000;
    // Writes the objects that array 5 refers to, using the ids stored in paletteIds. The layout
    // flags persist across palettes, so each class is described once, at its first use.
    for (int k = 0; k < palettes; ++k) {
        const auto& colors = level.palettes[static_cast<std::size_t>(k)];
        std::int32_t id = paletteIds[static_cast<std::size_t>(k)];
        if (!paletteMetaWritten) {
            w.classRecord(id, "LevelDataMngr+ColorData",
                          {{"colors", kSystemClass, 0,
                            "System.Collections.Generic.List`1[[LevelDataMngr+ColorSerializer]]"}},
                          2);
            paletteMeta = id;
            paletteMetaWritten = true;
        } else {
            w.classWithId(id, paletteMeta);
        }
        w.ref(id + 1);
        if (!colorListMetaWritten) {
            w.classRecord(id + 1, "System.Collections.Generic.List`1[[LevelDataMngr+ColorSerializer]]",
                          listMembers("LevelDataMngr+ColorSerializer[]"));
            colorListMeta = id + 1;
            colorListMetaWritten = true;
        } else {
            w.classWithId(id + 1, colorListMeta);
        }
        auto n = static_cast<std::int32_t>(colors.size());
        bool shared = n == 0 && level.shareEmptyColorArray;
        // The first empty palette claims its own id + 2 for the shared array, and later ones reuse
        // it. If palettes 0 and 2 are empty, both refer to 102 and id 108 stays unused.
        std::int32_t arrayId = shared ? (emptyArray ? emptyArray : (emptyArray = id + 2)) : id + 2;
        w.ref(arrayId).i32(n).i32(n);
        // The shared array is already in the stream; writing it again would repeat its id.
        if (shared && arrayId != id + 2) continue;
        // Two colours with capacity 4 give four elements, the last two all zero. An unshared empty
        // palette still gets its full capacity of zero colours, with a size of 0.
        int cap = shared ? 0 : std::max(level.paletteCapacity, static_cast<int>(n));
        w.classArray(arrayId, cap, "LevelDataMngr+ColorSerializer", 2);
        for (int c = 0; c < cap; ++c) {
            std::array<float, 4> rgba{};
            if (c < n) rgba = colors[static_cast<std::size_t>(c)];
            if (!colorMetaWritten) {
                w.classRecord(colorMeta, "LevelDataMngr+ColorSerializer",
                              {{"r", kPrimitive, kSingle}, {"g", kPrimitive, kSingle}, {"b", kPrimitive, kSingle},
                               {"a", kPrimitive, kSingle}},
                              2);
                colorMetaWritten = true;
            } else {
                // Decrements before use, since the first colour already took -1000; the next is
                // -1001.
                w.classWithId(--valueId, colorMeta);
            }
            for (float f : rgba) w.f32(f);
        }
    }
    w.end();
    return w.out;
}

}  // namespace nrbftest
