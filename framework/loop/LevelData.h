#pragma once
// Reader of the binary level files "data/level_N": palettes of colours and the colour sensors of a level.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Math.h"

// A level file that cannot be decoded: names the file and what was wrong.
class LevelDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Static reader of level data files and the file's record classes.
class LevelDataMngr {
public:
    // One colour, channels 0 to 1.
    struct ColorSerializer {
        float r = 0, g = 0, b = 0, a = 0;
        ColorSerializer() = default;
        ColorSerializer(const engine::Color& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
        operator engine::Color() const { return {r, g, b, a}; }
        bool operator==(const ColorSerializer&) const = default;
    };
    // A position.
    struct Vector3Serializer {
        float x = 0, y = 0, z = 0;
        Vector3Serializer() = default;
        Vector3Serializer(const engine::Vector3& v) : x(v.x), y(v.y), z(v.z) {}
        operator engine::Vector3() const { return {x, y, z}; }
        bool operator==(const Vector3Serializer&) const = default;
    };
    // A rotation; part of the format, not of a level.
    struct QuaternionSerializer {
        float x = 0, y = 0, z = 0, w = 1;
        QuaternionSerializer() = default;
        QuaternionSerializer(const engine::Quaternion& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
        operator engine::Quaternion() const { return {w, x, y, z}; }
        bool operator==(const QuaternionSerializer&) const = default;
    };
    // A palette.
    struct ColorData {
        std::vector<ColorSerializer> colors;
    };
    // A palette in engine colours; not part of a level.
    struct ColorDataDebug {
        std::vector<engine::Color> colors;
    };
    // A colour sensor placed in the level, with the index of its colour.
    struct ColorSensorData {
        std::int32_t colorIndex = 0;
        Vector3Serializer localPosition;
    };
    // One level; a new one has two empty lists.
    struct LevelData {
        std::vector<ColorData> colorDatas;
        std::vector<ColorSensorData> sensorDatas;
    };

    // Files larger than this are refused before they are read.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;
    // Palettes, colours and sensors of one level together; shared records count at each use.
    static constexpr std::size_t kMaxItems = 1u << 20;

    // Reads resource "data/level_<level>". A missing or empty file gives a new, empty level; a file whose root
    // is null gives none; a file that does not decode or whose root is not a level throws LevelDataError.
    static std::optional<LevelData> readLevelData(int level);
    // Decodes the bytes of a level file; `source` names it in errors.
    static std::optional<LevelData> decodeLevelData(std::span<const unsigned char> bytes,
                                                    const std::string& source = "level data");
    // No writer exists: does nothing.
    static void writeLevelData(int level, const LevelData& data);
};
