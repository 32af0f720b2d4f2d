/*
 * Reads a level file in the .NET binary serialization format and copies it into plain level
 * structs. readLevelData finds the file and limits its size, decodeLevelData parses the bytes, and
 * Mapper walks the records from the root, checking class names, member types and list sizes as it
 * goes. A level without a readable file is an empty level, while content that breaks a check is
 * reported as LevelDataError. One Mapper serves one document, because its item count runs over the
 * whole level.
 */
#include "framework/loop/LevelData.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/assets/Resources.h"
#include "platform/packages/Nrbf.h"

namespace {

using engine::nrbf::Document;
using engine::nrbf::PrimitiveType;
using engine::nrbf::Record;
using engine::nrbf::Value;

// Compared whole with the class names in the file; the "+" joins a nested class to its outer
// class, as .NET writes it.
constexpr const char* kLevelData = "LevelDataMngr+LevelData";
constexpr const char* kColorData = "LevelDataMngr+ColorData";
constexpr const char* kColorSerializer = "LevelDataMngr+ColorSerializer";
constexpr const char* kColorSensorData = "LevelDataMngr+ColorSensorData";
constexpr const char* kVector3Serializer = "LevelDataMngr+Vector3Serializer";

// Maps the decoded records of a level file onto the level structs, checking every class and member.
class Mapper {
public:
    // Keeps a reference only, so the document must outlive the mapper and the records it resolves.
    explicit Mapper(const Document& doc) : doc_(doc) {}

    LevelDataMngr::LevelData level(const Record& root) {
        expectClass(root, kLevelData);
        LevelDataMngr::LevelData out;
        forEachItem(root, "colorDatas", kColorData, [&](const Record& r) { out.colorDatas.push_back(colorData(r)); });
        forEachItem(root, "sensorDatas", kColorSensorData,
                    [&](const Record& r) { out.sensorDatas.push_back(sensor(r)); });
        return out;
    }

private:
    // Never returning is what lets callers use a pointer right after its check. The messages carry
    // no file name; decodeLevelData adds it.
    [[noreturn]] static void fail(const std::string& what) { throw LevelDataError(what); }

    static void expectClass(const Record& r, const char* name) {
        if (r.isArray || r.className() != name)
            fail(std::string("expected a ") + name + ", found " + (r.isArray ? "an array" : r.className()));
    }
    static const Value& member(const Record& r, const char* name) {
        const Value* v = r.member(name);
        if (!v) fail(r.className() + " has no member " + name);
        return *v;
    }
    static std::int32_t int32(const Record& r, const char* name) {
        const Value& v = member(r, name);
        // The stored type must match exactly: another integer type is refused even when its value
        // would fit.
        if (v.kind != Value::Kind::Primitive || v.type != PrimitiveType::Int32)
            fail(r.className() + "." + name + " is not a 32-bit integer");
        return static_cast<std::int32_t>(v.i);
    }
    static float single(const Record& r, const char* name) {
        const Value& v = member(r, name);
        if (v.kind != Value::Kind::Primitive || v.type != PrimitiveType::Single)
            fail(r.className() + "." + name + " is not a 32-bit float");
        // Keeps NaN and infinity out of colours and positions.
        if (!std::isfinite(v.f)) fail(r.className() + "." + name + " is not a finite number");
        return static_cast<float>(v.f);
    }
    const Record* object(const Value& v, const std::string& where) const {
        // Null passes here on purpose, as its meaning depends on the caller: forEachItem takes it
        // as an empty list, sensor() as an error.
        if (v.kind != Value::Kind::Null && v.kind != Value::Kind::Reference && v.kind != Value::Kind::Inline)
            fail(where + " is not an object");
        return doc_.resolve(v);
    }

    // Calls `fn` with each of the first `_size` items of the list in member `name`; a null list is empty.
    template <class Fn>
    void forEachItem(const Record& owner, const char* name, const char* elementClass, Fn&& fn) {
        std::string where = owner.className() + "." + name;
        const Record* list = object(member(owner, name), where);
        if (!list) return;
        if (list->isArray) fail(where + " is not a list");
        // Looked up directly, not through member(), so that an object of another kind is reported
        // as "not a list" instead of as lacking a member.
        const Value* sizeValue = list->member("_size");
        const Value* itemsValue = list->member("_items");
        if (!sizeValue || !itemsValue) fail(where + " is not a list");
        std::int32_t size = int32(*list, "_size");
        const Record* items = object(*itemsValue, where + "._items");
        // A null item array counts as room for 0, so it is accepted only with a size of 0.
        std::size_t capacity = items ? items->values.size() : 0;
        if (items && !items->isArray) fail(where + "._items is not an array");
        // The array may have spare slots: size 3 with 4 slots reads three and ignores the last,
        // while size 5 fails. The negative test comes first because the cast would turn -1 into a
        // huge number.
        if (size < 0 || static_cast<std::size_t>(size) > capacity)
            fail(where + " has " + std::to_string(size) + " items but room for " + std::to_string(capacity));
        for (std::int32_t k = 0; k < size; ++k) {
            // A lambda, so the position text is built only when an item fails.
            auto at = [&] { return where + "[" + std::to_string(k) + "]"; };
            const Value& v = items->values[static_cast<std::size_t>(k)];
            if (v.kind != Value::Kind::Reference && v.kind != Value::Kind::Inline) {
                // Unlike the list itself, an item may not be null.
                if (v.kind == Value::Kind::Null) fail(at() + " is null");
                fail(at() + " is not an object");
            }
            const Record* item = doc_.resolve(v);
            // Counts items of every list together, nested ones included: a colour entry holding 3
            // colours adds 4. Since several references can name the same record, the limit bounds
            // the output where the file size alone would not.
            if (++items_ > LevelDataMngr::kMaxItems)
                fail("more than " + std::to_string(LevelDataMngr::kMaxItems) + " items in the level");
            expectClass(*item, elementClass);
            fn(*item);
        }
    }

    LevelDataMngr::ColorData colorData(const Record& r) {
        LevelDataMngr::ColorData out;
        // Runs inside the outer walk over "colorDatas" and adds to the same item count.
        forEachItem(r, "colors", kColorSerializer, [&](const Record& c) {
            LevelDataMngr::ColorSerializer s;
            s.r = single(c, "r");
            s.g = single(c, "g");
            s.b = single(c, "b");
            s.a = single(c, "a");
            out.colors.push_back(s);
        });
        return out;
    }

    LevelDataMngr::ColorSensorData sensor(const Record& r) {
        LevelDataMngr::ColorSensorData out;
        out.colorIndex = int32(r, "colorIndex");
        const Record* p = object(member(r, "localPosition"), r.className() + ".localPosition");
        // A sensor needs a position, so null is an error here and gets no default.
        if (!p) fail(r.className() + ".localPosition is null");
        expectClass(*p, kVector3Serializer);
        out.localPosition.x = single(*p, "x");
        out.localPosition.y = single(*p, "y");
        out.localPosition.z = single(*p, "z");
        return out;
    }

    const Document& doc_;
    std::size_t items_ = 0;
};

}  // namespace

std::optional<LevelDataMngr::LevelData> LevelDataMngr::decodeLevelData(std::span<const unsigned char> bytes,
                                                                       const std::string& source) {
    // No bytes mean an empty level, whereas a parsed document without a root gives nullopt below;
    // callers can tell the two apart.
    if (bytes.empty()) return LevelData{};
    try {
        Document doc = engine::nrbf::parse(bytes);
        const Record* root = doc.root();
        if (!root) return std::nullopt;
        // The structs hold copied numbers, so the result stays valid after `doc` is gone.
        return Mapper(doc).level(*root);
    } catch (const engine::nrbf::NrbfError& e) {
        // Parser and mapper errors both leave as LevelDataError with the source in front, such as
        // "data/level_3: ...". A throw from one handler is not caught by the next, so the prefix
        // is added once.
        throw LevelDataError(source + ": " + e.what());
    } catch (const LevelDataError& e) {
        throw LevelDataError(source + ": " + e.what());
    }
}

std::optional<LevelDataMngr::LevelData> LevelDataMngr::readLevelData(int level) {
    std::string path = "data/level_" + std::to_string(level);
    auto file = engine::Resources::file(path, "");
    // A file that is absent, cannot be measured or cannot be read gives an empty level, not an
    // error.
    if (!file) return LevelData{};
    std::error_code ec;
    auto size = std::filesystem::file_size(*file, ec);
    if (ec) return LevelData{};
    // Checked before reading, so an oversized file is never loaded into memory.
    if (size > kMaxFileBytes) throw LevelDataError(path + ": file of " + std::to_string(size) + " bytes is too large");
    auto bytes = engine::Resources::readBytes(path);
    if (!bytes) return LevelData{};
    return decodeLevelData(*bytes, path);
}

void LevelDataMngr::writeLevelData(int, const LevelData&) {}
