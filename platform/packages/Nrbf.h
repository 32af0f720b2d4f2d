#pragma once
// Reader of the binary object record format (MS-NRBF) into a table of decoded records. It builds no
// typed objects: callers map the records they expect. Every length, count and id is checked; bad input
// throws NrbfError with the byte offset, never reads past the end and never allocates more than its limits;
// running out of memory also comes out as NrbfError.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::nrbf {

class NrbfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Primitive type codes of the format.
enum class PrimitiveType : std::uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

// One member or element value.
struct Value {
    enum class Kind : std::uint8_t { Null, Primitive, String, Reference, Inline };
    Kind kind = Kind::Null;
    PrimitiveType type = PrimitiveType::None;  // Primitive only
    union {
        std::int64_t i;  // integer primitives (UInt64 kept as its bit pattern), Boolean, Char code point
        double f;  // Single and Double
        std::int32_t ref;  // Reference: id of the target record
        std::uint32_t index;  // String: index into Document::strings; Inline: index into Document::objects
    };
    Value() : i(0) {}
};

// Name and member names of a class, shared by its records.
struct ClassInfo {
    std::string name;
    std::vector<std::string> memberNames;
};

// A decoded class or array record.
struct Record {
    bool isArray = false;
    std::int32_t id = 0;
    std::shared_ptr<const ClassInfo> info;  // class records; nullptr for arrays
    std::vector<Value> values;  // member values in member order, or array elements

    // The class name; "" for arrays.
    const std::string& className() const;
    // The value of the named member, or nullptr.
    const Value* member(std::string_view name) const;
};

struct Limits {
    std::size_t maxDepth = 64;  // nesting of inline records
    std::size_t maxMembers = 4096;  // members of one class
    std::size_t maxElements = 1u << 20;  // array elements of the whole stream, null runs included
    // Memory the decoded stream may take (records, member and element values, strings, class
    // metadata, counted before they are made): at most maxMemory bytes, and at most baseMemory plus
    // memoryPerInputByte for each byte of the stream, so a short stream cannot claim much.
    std::size_t maxMemory = 64u << 20;
    std::size_t baseMemory = 64u << 10;
    std::size_t memoryPerInputByte = 64;
};

// A decoded stream.
class Document {
public:
    std::vector<Record> objects;
    std::vector<std::string> strings;
    std::int32_t rootId = 0;

    // The root record; nullptr when the stream's root is null.
    const Record* root() const { return root_ < 0 ? nullptr : &objects[static_cast<std::size_t>(root_)]; }
    // The record a Reference or Inline value points at; nullptr for a null value; throws for other kinds.
    const Record* resolve(const Value& v) const;
    // The record with that id, or nullptr.
    const Record* find(std::int32_t id) const;

private:
    friend class Parser;
    std::unordered_map<std::int32_t, std::uint32_t> byId_;
    std::int64_t root_ = -1;
};

// Decodes a whole stream: header first, MessageEnd last, every reference resolved.
Document parse(std::span<const unsigned char> bytes, const Limits& limits = {});

}  // namespace engine::nrbf
