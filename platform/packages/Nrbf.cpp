/*
 * Decodes a binary record stream in one forward pass into flat tables of records and strings. The
 * parse function makes a Parser for each call; its run loop reads top-level records, and
 * objectRecord and item call each other for nested ones. Nested records are linked by table index,
 * while references keep the id and are checked after the last record, so they may point forward.
 * Class layouts and library ids must come before the records that use them. Element counts and
 * decoded memory are charged to shared totals before the space is taken, and a failure leaves by
 * exception with no partial document.
 */
#include "platform/packages/Nrbf.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <limits>
#include <unordered_set>

namespace engine::nrbf {

namespace {

// The byte that opens each record. The two class forms without member types are recognised only to
// be refused, since their values could not be told apart without a layout.
enum RecordType : std::uint8_t {
    SerializedStreamHeader = 0x00,
    ClassWithId = 0x01,
    SystemClassWithMembers = 0x02,
    ClassWithMembers = 0x03,
    SystemClassWithMembersAndTypes = 0x04,
    ClassWithMembersAndTypes = 0x05,
    BinaryObjectString = 0x06,
    BinaryArray = 0x07,
    MemberPrimitiveTyped = 0x08,
    MemberReference = 0x09,
    ObjectNull = 0x0A,
    MessageEnd = 0x0B,
    BinaryLibrary = 0x0C,
    ObjectNullMultiple256 = 0x0D,
    ObjectNullMultiple = 0x0E,
    ArraySinglePrimitive = 0x0F,
    ArraySingleObject = 0x10,
    ArraySingleString = 0x11,
};

enum BinaryType : std::uint8_t {
    BtPrimitive = 0,
    BtString = 1,
    BtObject = 2,
    BtSystemClass = 3,
    BtClass = 4,
    BtObjectArray = 5,
    BtStringArray = 6,
    BtPrimitiveArray = 7,
};

// How one member or array element is stored. A BtPrimitive value is raw bytes with no record byte
// in front, so its primitive code must be known beforehand; values of the other kinds open with a
// record byte and go through item.
struct MemberType {
    std::uint8_t binaryType = BtObject;
    PrimitiveType primitive = PrimitiveType::None;  // BtPrimitive and BtPrimitiveArray
};

// The layout kept for later ClassWithId records. The info is shared with the decoded records,
// while the types serve only while parsing.
struct ClassMeta {
    std::shared_ptr<ClassInfo> info;
    std::vector<MemberType> types;
};

}  // namespace

const std::string& Record::className() const {
    // Static because the caller gets a reference, which must outlive this call.
    static const std::string none;
    return info ? info->name : none;
}

const Value* Record::member(std::string_view name) const {
    if (!info) return nullptr;
    // Both sizes bound the search, so a record with fewer values than names is not read past its
    // end. With duplicate names the first one wins.
    for (std::size_t i = 0; i < info->memberNames.size() && i < values.size(); ++i)
        if (info->memberNames[i] == name) return &values[i];
    return nullptr;
}

const Record* Document::find(std::int32_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &objects[it->second];
}

// The result points into objects, so it holds only while that vector is neither changed nor
// destroyed. A string read as its own record arrives here as Inline: it resolves to a
// System.String record whose single value has kind String.
const Record* Document::resolve(const Value& v) const {
    switch (v.kind) {
        case Value::Kind::Null:
            return nullptr;
        case Value::Kind::Inline:
            return &objects.at(v.index);
        case Value::Kind::Reference:
            if (const Record* r = find(v.ref)) return r;
            throw NrbfError("reference to undefined object id " + std::to_string(v.ref));
        default:
            throw NrbfError("expected an object, got a primitive or string value");
    }
}

// Reads one stream into a Document; every read is bounds-checked.
class Parser {
public:
    Parser(std::span<const unsigned char> bytes, const Limits& limits) : bytes_(bytes), limits_(limits) {
        // The budget is the smaller of the fixed cap and one that grows with the input. With the
        // default limits a 1000-byte stream gets 65536 + 1000 * 64 = 129536 bytes. The division
        // tests for overflow before multiplying, and a sum that would overflow becomes the largest
        // size_t, leaving maxMemory to decide.
        const std::size_t perByte = limits.memoryPerInputByte;
        const std::size_t relative =
            perByte != 0 && bytes.size() > (std::numeric_limits<std::size_t>::max() - limits.baseMemory) / perByte
                ? std::numeric_limits<std::size_t>::max()
                : limits.baseMemory + bytes.size() * perByte;
        budget_ = std::min(limits.maxMemory, relative);
    }

    Document run() {
        if (u8() != SerializedStreamHeader) fail("the stream does not start with a header record");
        doc_.rootId = i32();
        i32();  // header id, unused
        std::int32_t major = i32();
        std::int32_t minor = i32();
        if (major != 1 || minor != 0)
            fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        // A stream whose root is null has no record with the root id. A top-level null record is
        // what makes that acceptable; root_ then stays -1 and root() returns nullptr.
        bool sawNull = false;
        for (;;) {
            std::size_t at = pos_;
            std::uint8_t t = u8();
            if (t == MessageEnd) break;
            if (t == BinaryLibrary) {
                library();
            } else if (t == ObjectNull) {
                sawNull = true;
            } else if (t == MemberReference || t == ObjectNullMultiple || t == ObjectNullMultiple256 ||
                       t == MemberPrimitiveTyped) {
                fail("record type " + std::to_string(t) + " outside an object", at);
            } else {
                objectRecord(t, 0, true);
            }
        }
        if (pos_ != bytes_.size()) fail("data after the end record");
        // Checked only now because a reference may come before the record it names. Inline values
        // need no check, as their index comes from a record already stored.
        for (const Record& r : doc_.objects)
            for (const Value& v : r.values)
                if (v.kind == Value::Kind::Reference && !doc_.find(v.ref))
                    throw NrbfError("reference to undefined object id " + std::to_string(v.ref));
        auto it = doc_.byId_.find(doc_.rootId);
        if (it != doc_.byId_.end()) {
            doc_.root_ = it->second;
        } else if (!sawNull) {
            throw NrbfError("root object id " + std::to_string(doc_.rootId) + " is not defined");
        }
        // doc_ is a member, so a plain return would copy it; the move empties it, and run can
        // serve only once per Parser.
        return std::move(doc_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const { fail(what, pos_); }
    [[noreturn]] void fail(const std::string& what, std::size_t at) const {
        throw NrbfError(what + " (at byte " + std::to_string(at) + ")");
    }

    std::size_t remaining() const { return bytes_.size() - pos_; }
    void need(std::size_t n) const {
        // Compares with what is left instead of adding n to pos_, so a huge n cannot wrap around.
        // pos_ never passes the end, which keeps the subtraction in remaining valid.
        if (n > remaining()) fail("unexpected end of data");
    }
    // Counts `n` bytes of decoded data against the memory budget before they are made.
    void charge(std::size_t n, std::size_t count = 1) {
        // Dividing avoids overflow in n * count. With 100 bytes left and a count of 3, n may be at
        // most 33. used_ never exceeds budget_, so the subtraction cannot wrap.
        if (count != 0 && n > (budget_ - used_) / count)
            fail("the decoded data would take more than " + std::to_string(budget_) + " bytes of memory");
        used_ += n * count;
    }
    std::uint8_t u8() {
        need(1);
        return bytes_[pos_++];
    }
    // Builds the number from the low byte up, whatever the host's byte order: 2A 01 gives 0x2A +
    // 0x01 * 256 = 298. Zero bytes give 0 and move nothing, which primitive relies on for one-byte
    // characters.
    std::uint64_t uN(std::size_t n) {
        need(n);
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < n; ++k) v |= static_cast<std::uint64_t>(bytes_[pos_ + k]) << (8 * k);
        pos_ += n;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(uN(4))); }
    // A count that must be >= 0.
    std::size_t count(const char* what) {
        std::size_t at = pos_;
        std::int32_t n = i32();
        if (n < 0) fail(std::string("negative ") + what, at);
        return static_cast<std::size_t>(n);
    }

    // The length comes in groups of seven bits, lowest first, and the high bit says that another
    // byte follows: 80 02 gives 0 + 2 * 128 = 256. The fifth byte may add only three bits, which
    // caps the length at 2^31 - 1.
    std::string lps() {
        std::uint32_t len = 0;
        for (int k = 0;; ++k) {
            std::uint8_t b = u8();
            if (k == 4 && b > 0x07) fail("string length out of range");
            len |= static_cast<std::uint32_t>(b & 0x7F) << (7 * k);
            if (!(b & 0x80)) break;
            if (k == 4) fail("string length out of range");
        }
        // Both checks come before the string is built, so a false length fails without allocating.
        need(len);
        charge(sizeof(std::string) + len);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
        pos_ += len;
        return s;
    }

    void library() {
        std::int32_t id = i32();
        // The name is read only to step over it; later records refer to the library by id.
        lps();
        libraries_.insert(id);
    }
    void knownLibrary(std::int32_t id, std::size_t at) {
        if (!libraries_.count(id)) fail("library id " + std::to_string(id) + " is not declared", at);
    }

    PrimitiveType primitiveType() {
        std::size_t at = pos_;
        std::uint8_t p = u8();
        // Code 4 has no enumerator, so what passes this test casts to a declared PrimitiveType.
        if (p < 1 || p > 16 || p == 4) fail("unknown primitive type " + std::to_string(p), at);
        return static_cast<PrimitiveType>(p);
    }

    // Integers widen to 64 bits by the signedness of their type: the bytes FF FF give -1 as Int16
    // and 65535 as UInt16. The narrowing cast before the assignment is what carries the sign.
    Value primitive(PrimitiveType t) {
        Value v;
        v.kind = Value::Kind::Primitive;
        v.type = t;
        switch (t) {
            case PrimitiveType::Boolean:
            case PrimitiveType::Byte:
                v.i = static_cast<std::int64_t>(uN(1));
                break;
            case PrimitiveType::SByte:
                v.i = static_cast<std::int8_t>(uN(1));
                break;
            case PrimitiveType::Int16:
                v.i = static_cast<std::int16_t>(uN(2));
                break;
            case PrimitiveType::UInt16:
                v.i = static_cast<std::int64_t>(uN(2));
                break;
            case PrimitiveType::Int32:
                v.i = static_cast<std::int32_t>(uN(4));
                break;
            case PrimitiveType::UInt32:
                v.i = static_cast<std::int64_t>(uN(4));
                break;
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                v.i = static_cast<std::int64_t>(uN(8));
                break;
            case PrimitiveType::Single: {
                auto bits = static_cast<std::uint32_t>(uN(4));
                float f;
                // Copies the bit pattern; a numeric cast would turn the integer's value into a
                // float instead.
                std::memcpy(&f, &bits, 4);
                v.f = f;
                break;
            }
            case PrimitiveType::Double: {
                std::uint64_t bits = uN(8);
                std::memcpy(&v.f, &bits, 8);
                break;
            }
            case PrimitiveType::Char: {
                // One UTF-8 encoded character.
                std::uint8_t lead = u8();
                // The lead byte tells how many bytes follow. The 4 marks 0x80 to 0xBF, which only
                // continue a character and cannot start one.
                std::size_t extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 4;
                if (extra > 3) fail("bad character encoding");
                std::uint64_t rest = uN(extra);
                v.i = static_cast<std::int64_t>(lead) | static_cast<std::int64_t>(rest << 8);
                break;
            }
            // Decimals are text in the stream, so the value has kind String and points into
            // strings, while its type still says Decimal.
            case PrimitiveType::Decimal:
                v.kind = Value::Kind::String;
                v.index = addString(lps());
                break;
            default:
                fail("unknown primitive type");
        }
        return v;
    }

    std::uint32_t addString(std::string s) {
        doc_.strings.push_back(std::move(s));
        return static_cast<std::uint32_t>(doc_.strings.size() - 1);
    }
    // Callers add a record after its contents are read, so nested records sit at lower indexes
    // than the one holding them, and the root need not be first. Indexes are used instead of
    // pointers because objects may reallocate as it grows.
    std::uint32_t addRecord(Record r, bool topLevel, std::size_t at) {
        if (doc_.objects.size() >= std::numeric_limits<std::uint32_t>::max()) fail("too many records", at);
        auto index = static_cast<std::uint32_t>(doc_.objects.size());
        if (topLevel) {
            // Records that others refer to need a positive id of their own.
            if (r.id <= 0) fail("object id " + std::to_string(r.id) + " is not positive", at);
            if (doc_.byId_.count(r.id)) fail("object id " + std::to_string(r.id) + " is defined twice", at);
        }
        // Nested records may have an id of zero or below and then cannot be found by id. If a
        // nested record repeats a known id, the lookup keeps the first one; the later record is
        // still reached through its Inline value.
        if (r.id > 0 && !doc_.byId_.count(r.id)) doc_.byId_[r.id] = index;
        doc_.objects.push_back(std::move(r));
        return index;
    }

    void takeElements(std::size_t n, std::size_t at) {
        // elements_ counts over the whole stream, so many small arrays meet the same limit as one
        // large one. It never exceeds maxElements, so the subtraction cannot wrap.
        if (n > limits_.maxElements - elements_) fail("array length " + std::to_string(n) + " exceeds the limit", at);
        elements_ += n;
        charge(sizeof(Value), n);
    }

    ClassMeta classInfo(std::int32_t& id) {
        ClassMeta m;
        m.info = std::make_shared<ClassInfo>();
        id = i32();
        m.info->name = lps();
        std::size_t at = pos_;
        std::size_t n = count("member count");
        // Each member needs at least a name length byte and a type byte.
        if (n > limits_.maxMembers || n > remaining() / 2)
            fail("member count " + std::to_string(n) + " out of range", at);
        charge(sizeof(ClassInfo) + kEntryBytes + n * sizeof(MemberType));
        m.info->memberNames.reserve(n);
        for (std::size_t k = 0; k < n; ++k) m.info->memberNames.push_back(lps());
        return m;
    }

    void memberTypes(ClassMeta& m) {
        m.types.resize(m.info->memberNames.size());
        for (MemberType& t : m.types) {
            std::size_t at = pos_;
            t.binaryType = u8();
            if (t.binaryType > BtPrimitiveArray) fail("unknown member type " + std::to_string(t.binaryType), at);
        }
        // The stream holds the type bytes of all members first and their extra data afterwards in
        // the same order, so the two loops cannot be merged.
        for (MemberType& t : m.types) additionalInfo(t);
    }
    // Reads whatever follows the type byte, even where it is not kept; skipping it would put later
    // reads at the wrong position. Class names are dropped, but a library id must already be
    // declared.
    void additionalInfo(MemberType& t) {
        switch (t.binaryType) {
            case BtPrimitive:
            case BtPrimitiveArray:
                t.primitive = primitiveType();
                break;
            case BtSystemClass:
                lps();
                break;
            case BtClass: {
                lps();
                std::size_t at = pos_;
                knownLibrary(i32(), at);
                break;
            }
            default:
                break;
        }
    }

    // The member values of a class record, by its metadata.
    Value classValues(Record r, const ClassMeta& m, std::size_t depth, bool topLevel, std::size_t at) {
        r.info = m.info;
        charge(sizeof(Value), m.types.size());
        r.values.reserve(m.types.size());
        for (const MemberType& t : m.types) {
            if (t.binaryType == BtPrimitive) {
                r.values.push_back(primitive(t.primitive));
            } else {
                // Stays zero here, because item refuses null runs outside arrays. A single null
                // still fills its member with a Null value, which keeps values in step with
                // memberNames.
                std::size_t nulls = 0;
                Value v = item(depth, false, nulls);
                r.values.push_back(v);
            }
        }
        Value out;
        out.kind = Value::Kind::Inline;
        out.index = addRecord(std::move(r), topLevel, at);
        return out;
    }

    // An object record of type `t` (its type byte already read).
    Value objectRecord(std::uint8_t t, std::size_t depth, bool topLevel) {
        std::size_t at = pos_ - 1;
        // Top-level records have depth 0 and item adds one for each nesting. With the default
        // limit depth 64 still decodes and 65 fails, which bounds the recursion.
        if (depth > limits_.maxDepth) fail("objects nested too deeply", at);
        charge(sizeof(Record) + kEntryBytes);
        Record r;
        switch (t) {
            case ClassWithId: {
                r.id = i32();
                std::int32_t metaId = i32();
                auto it = metas_.find(metaId);
                if (it == metas_.end()) fail("class metadata id " + std::to_string(metaId) + " is not defined", at);
                // A copy, because a nested record may define the same id again and replace the
                // stored entry while classValues is still walking the types.
                ClassMeta m = it->second;
                return classValues(std::move(r), m, depth, topLevel, at);
            }
            case SystemClassWithMembersAndTypes:
            case ClassWithMembersAndTypes: {
                ClassMeta m = classInfo(r.id);
                memberTypes(m);
                if (t == ClassWithMembersAndTypes) {
                    std::size_t libAt = pos_;
                    knownLibrary(i32(), libAt);
                }
                // Stored before the values are read, so a nested object of the same class can
                // already name this layout through ClassWithId.
                metas_[r.id] = m;
                return classValues(std::move(r), m, depth, topLevel, at);
            }
            case SystemClassWithMembers:
            case ClassWithMembers:
                fail("class records without member types are not supported", at);
            case BinaryObjectString: {
                r.id = i32();
                // One shared description serves the string records, so each string costs no
                // ClassInfo of its own.
                static const auto stringInfo = std::make_shared<const ClassInfo>(ClassInfo{"System.String", {}});
                r.info = stringInfo;
                Value s;
                s.kind = Value::Kind::String;
                s.index = addString(lps());
                charge(sizeof(Value));
                r.values.push_back(s);
                Value out;
                out.kind = Value::Kind::Inline;
                out.index = addRecord(std::move(r), topLevel, at);
                return out;
            }
            case BinaryArray:
                return binaryArray(std::move(r), depth, topLevel, at);
            case ArraySinglePrimitive: {
                r.isArray = true;
                r.id = i32();
                std::size_t lenAt = pos_;
                std::size_t n = count("array length");
                PrimitiveType p = primitiveType();
                takeElements(n, lenAt);
                // Each primitive takes at least one byte, so a count above the bytes left cannot
                // be met and fails before the reserve.
                if (n > remaining()) fail("array length " + std::to_string(n) + " exceeds the data", lenAt);
                r.values.reserve(n);
                for (std::size_t k = 0; k < n; ++k) r.values.push_back(primitive(p));
                Value out;
                out.kind = Value::Kind::Inline;
                out.index = addRecord(std::move(r), topLevel, at);
                return out;
            }
            case ArraySingleObject:
            case ArraySingleString: {
                r.isArray = true;
                r.id = i32();
                std::size_t lenAt = pos_;
                std::size_t n = count("array length");
                takeElements(n, lenAt);
                elementItems(r, n, depth);
                Value out;
                out.kind = Value::Kind::Inline;
                out.index = addRecord(std::move(r), topLevel, at);
                return out;
            }
            default:
                fail("unexpected record type " + std::to_string(t), at);
        }
    }

    // Handles the general array form, whose header gives the array type, rank, length and element
    // type. The result has the same shape as the single-array records, so callers see no
    // difference.
    Value binaryArray(Record r, std::size_t depth, bool topLevel, std::size_t at) {
        r.isArray = true;
        r.id = i32();
        std::size_t typeAt = pos_;
        std::uint8_t arrayType = u8();
        if (arrayType > 5) fail("unknown array type " + std::to_string(arrayType), typeAt);
        std::size_t rankAt = pos_;
        std::int32_t rank = i32();
        // Checked before the length, since this code reads one length and one lower bound, and a
        // higher rank would need more of each.
        if (rank != 1) fail("only one-dimensional arrays are supported (rank " + std::to_string(rank) + ")", rankAt);
        if (arrayType == 2 || arrayType == 5) fail("rectangular arrays are not supported", typeAt);
        std::size_t lenAt = pos_;
        std::size_t n = count("array length");
        // Types 2 and 5 were refused above, so only 3 and 4 get here. Their bound must be consumed
        // to reach the element type, but elements are still indexed from 0.
        if (arrayType >= 3) i32();  // lower bound, ignored
        MemberType et;
        std::size_t etAt = pos_;
        et.binaryType = u8();
        if (et.binaryType > BtPrimitiveArray) fail("unknown element type " + std::to_string(et.binaryType), etAt);
        additionalInfo(et);
        takeElements(n, lenAt);
        if (et.binaryType == BtPrimitive) {
            if (n > remaining()) fail("array length " + std::to_string(n) + " exceeds the data", lenAt);
            r.values.reserve(n);
            for (std::size_t k = 0; k < n; ++k) r.values.push_back(primitive(et.primitive));
        } else {
            elementItems(r, n, depth);
        }
        Value out;
        out.kind = Value::Kind::Inline;
        out.index = addRecord(std::move(r), topLevel, at);
        return out;
    }

    // `n` element values, null runs included.
    void elementItems(Record& r, std::size_t n, std::size_t depth) {
        // A null run can fill many slots from a few bytes, so the length may exceed the bytes
        // left; the cap avoids reserving all of it before the elements are seen.
        r.values.reserve(std::min(n, remaining()));
        while (r.values.size() < n) {
            std::size_t at = pos_;
            std::size_t nulls = 0;
            Value v = item(depth, true, nulls);
            if (nulls > 0) {
                // A run must end inside the array: with 10 elements and 7 filled, a run of 4
                // fails. The resize below adds default values, which are Null.
                if (nulls > n - r.values.size()) fail("null run longer than the array", at);
                r.values.resize(r.values.size() + nulls);
            } else {
                r.values.push_back(v);
            }
        }
    }

    // One member or element value given as a record; a null run sets `nulls` (arrays only).
    Value item(std::size_t depth, bool inArray, std::size_t& nulls) {
        for (;;) {
            std::size_t at = pos_;
            std::uint8_t t = u8();
            switch (t) {
                case BinaryLibrary:
                    library();
                    // A library declaration may stand before a value but is not one itself, so
                    // reading goes on until a value is found.
                    continue;
                case MemberReference: {
                    Value v;
                    v.kind = Value::Kind::Reference;
                    v.ref = i32();
                    // Only the sign is checked here; run checks that the id exists once the
                    // records are read.
                    if (v.ref <= 0) fail("reference to non-positive id " + std::to_string(v.ref), at);
                    return v;
                }
                case ObjectNull:
                    if (inArray) nulls = 1;
                    return {};
                case ObjectNullMultiple256:
                case ObjectNullMultiple: {
                    if (!inArray) fail("null run outside an array", at);
                    std::size_t n = t == ObjectNullMultiple256 ? u8() : count("null count");
                    // elementItems takes a count of zero to mean an ordinary value, so an empty
                    // run would slip in one extra null.
                    if (n == 0) fail("empty null run", at);
                    nulls = n;
                    return {};
                }
                case MemberPrimitiveTyped:
                    // Here the primitive code is in the stream just before the value, as the
                    // member or element type does not give it.
                    return primitive(primitiveType());
                case MessageEnd:
                case SerializedStreamHeader:
                    fail("unexpected record type " + std::to_string(t), at);
                default:
                    return objectRecord(t, depth + 1, false);
            }
        }
    }

    // A view of the caller's bytes. Strings are copied out of it, so the finished document does
    // not depend on the input buffer.
    std::span<const unsigned char> bytes_;
    Limits limits_;
    std::size_t pos_ = 0;
    std::size_t elements_ = 0;
    // Room for a record's id entry and a stored class's table entry.
    static constexpr std::size_t kEntryBytes = 48;
    std::size_t budget_ = 0;
    std::size_t used_ = 0;
    Document doc_;
    // Layouts by the id of the record that defined them. A later definition with the same id
    // replaces the earlier one.
    std::unordered_map<std::int32_t, ClassMeta> metas_;
    std::unordered_set<std::int32_t> libraries_;
};

Document parse(std::span<const unsigned char> bytes, const Limits& limits) {
    try {
        return Parser(bytes, limits).run();
    } catch (const std::bad_alloc&) {
        // Allocation failures are turned into NrbfError, so callers handle one type; format errors
        // already have it and pass through both handlers.
        throw NrbfError("out of memory while decoding a stream of " + std::to_string(bytes.size()) + " bytes");
    } catch (const std::length_error&) {
        throw NrbfError("out of memory while decoding a stream of " + std::to_string(bytes.size()) + " bytes");
    }
}

}  // namespace engine::nrbf
