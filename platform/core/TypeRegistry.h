#pragma once
// The component registry: each component type registers its name, factory, fields and named
// methods once, beside its class. Loading, instantiating, cloning and messages all use it.
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Message.h"
#include "platform/core/StringMap.h"

namespace engine {

class LoadContext;
class CloneContext;

struct FieldInfo {
    std::string name;
    // Reads the JSON value into the field; throws AssetError on bad input.
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
    // Copies the field from a source component, remapping references inside the copied tree.
    std::function<void(const Component&, Component&, CloneContext&)> copy;

    // Set by TypeBuilder::field and enumField, for the copy plan of a type: the member pointer (as bytes)
    // and a plain function of the field's type that copies the member; for a plain value (number,
    // vector, quaternion, colour, rectangle, enumeration) its size, copied as bytes at the member's
    // offset. A field without them is copied through `copy`.
    using CopyMember = void (*)(const FieldInfo&, const Component&, Component&, CloneContext&);
    using MemberOffset = std::ptrdiff_t (*)(const FieldInfo&, const Component&);
    CopyMember copyMember = nullptr;
    MemberOffset memberOffset = nullptr;
    std::size_t plainSize = 0;
    alignas(std::max_align_t) unsigned char member[16] = {};
};

struct MethodInfo {
    std::string name;
    // Calls the method; a wrong argument kind is converted when it can be, else the call logs and does nothing.
    std::function<void(Component&, const MessageArg&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    using Factory = std::unique_ptr<Component> (*)();
    Factory create = nullptr;
    std::vector<FieldInfo> fields;
    StringMap<MethodInfo> methods;
    std::vector<std::string> bases;  // names of registered base types, nearest first

    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
    // This type is `typeName` or derives from a registered type of that name.
    bool is(std::string_view typeName) const;

    // Copies every field from `src` to `dst` (both of this type) through a plan made on the first copy:
    // plain values as runs of bytes, other fields by one function per field type. A field with a
    // hand-written copy sees every field registered before it copied already, and none after it.
    void copyFields(const Component& src, Component& dst, CloneContext& ctx) const;
    // Drops the copy plan (the field list changed).
    void fieldsChanged() const { planFields_ = kNoPlan; }

private:
    // A run of plain bytes (no field), or a field copied by its function.
    struct CopyStep {
        std::ptrdiff_t offset;
        std::size_t size;
        const FieldInfo* field;
    };
    static constexpr std::size_t kNoPlan = ~std::size_t{0};
    void buildPlan(const Component& sample) const;
    mutable std::vector<CopyStep> plan_;
    mutable std::size_t planFields_ = kNoPlan;
    mutable const FieldInfo* planData_ = nullptr;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();
    // Adds or refills the entry of `name`; throws std::logic_error when another C++ type holds the name.
    TypeInfo& add(const std::string& name, std::type_index type, TypeInfo::Factory create);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// Converts a message argument to a method's parameter type.
template <class P, class = void>
struct ArgConvert;

template <>
struct ArgConvert<int> {
    static bool get(const MessageArg& a, int& out) {
        if (auto* i = std::get_if<int>(&a)) return out = *i, true;
        // A float outside the int range (or NaN) has no int value.
        if (auto* f = std::get_if<float>(&a))
            return *f >= -2147483648.0f && *f < 2147483648.0f ? (out = static_cast<int>(*f), true) : false;
        return false;
    }
};
template <>
struct ArgConvert<float> {
    static bool get(const MessageArg& a, float& out) {
        if (auto* f = std::get_if<float>(&a)) return out = *f, true;
        if (auto* i = std::get_if<int>(&a)) return out = static_cast<float>(*i), true;
        return false;
    }
};
template <>
struct ArgConvert<bool> {
    static bool get(const MessageArg& a, bool& out) {
        if (auto* i = std::get_if<int>(&a)) return out = *i != 0, true;
        return false;
    }
};
template <>
struct ArgConvert<std::string> {
    static bool get(const MessageArg& a, std::string& out) {
        if (auto* s = std::get_if<std::string>(&a)) return out = *s, true;
        return false;
    }
};
template <class P>
struct ArgConvert<P*, std::enable_if_t<std::is_base_of_v<Object, P>>> {
    static bool get(const MessageArg& a, P*& out) {
        if (std::holds_alternative<std::monostate>(a)) return out = nullptr, true;
        if (auto* o = std::get_if<Object*>(&a)) {
            out = dynamic_cast<P*>(*o);
            return out != nullptr || *o == nullptr;
        }
        return false;
    }
};

void logBadMessageArg(std::string_view type, std::string_view method);
[[noreturn]] void throwUnregisteredBase(std::string_view type);

// Builder returned by registerType<T>(); chain field() and method() calls on it.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // Takes over the fields and methods of an already registered base type; a base not registered yet
    // (a registration list out of order) is an error.
    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo* b = TypeRegistry::instance().find(typeid(B));
        if (!b) throwUnregisteredBase(info_.name);
        for (auto& f : b->fields) info_.fields.push_back(f);
        info_.fieldsChanged();
        for (auto& [n, m] : b->methods) info_.methods.emplace(n, m);
        info_.bases.push_back(b->name);
        for (auto& bb : b->bases) info_.bases.push_back(bb);
        return *this;
    }

    template <class V>
    TypeBuilder& field(const std::string& name, V T::*member);

    // Field of an enumeration, written in files as an integer or as one of `names` (index = value).
    template <class E>
    TypeBuilder& enumField(const std::string& name, E T::*member, std::vector<std::string> names = {});

    // A method that can be bound to an event or receive a named message.
    template <class R>
    TypeBuilder& method(const std::string& name, R (T::*fn)()) {
        info_.methods[name] = {name, [fn](Component& c, const MessageArg&) { (static_cast<T&>(c).*fn)(); }};
        return *this;
    }
    template <class R, class A>
    TypeBuilder& method(const std::string& name, R (T::*fn)(A)) {
        using P = std::remove_cv_t<std::remove_reference_t<A>>;
        std::string typeName = info_.name;
        if constexpr (std::is_lvalue_reference_v<A> && std::is_base_of_v<Object, P>) {
            info_.methods[name] = {name, [fn, typeName, name](Component& c, const MessageArg& a) {
                                       P* p = nullptr;
                                       if (!ArgConvert<P*>::get(a, p) || !p) return logBadMessageArg(typeName, name);
                                       (static_cast<T&>(c).*fn)(*p);
                                   }};
        } else {
            info_.methods[name] = {name, [fn, typeName, name](Component& c, const MessageArg& a) {
                                       P p{};
                                       if (!ArgConvert<P>::get(a, p)) return logBadMessageArg(typeName, name);
                                       (static_cast<T&>(c).*fn)(p);
                                   }};
        }
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

// Registers T under `name`, its name in scene files: the class name for the engine's and the framework's
// types, the namespace-qualified name ("mygame.Runner") for a game's type whose class name another
// game may use too. A name taken by another C++ type throws std::logic_error.
template <class T>
TypeBuilder<T> registerType(const std::string& name) {
    TypeInfo& info = TypeRegistry::instance().add(
        name, typeid(T), []() -> std::unique_ptr<Component> { return std::make_unique<T>(); });
    detail::setTypeHooks(typeid(T), detail::hookMask<T>());
    return TypeBuilder<T>(info);
}

}  // namespace engine

#include "platform/core/FieldCodec.h"

namespace engine {

namespace detail {
// Plain values: copied as their bytes (their codec's copy is a plain assignment).
template <class V>
constexpr bool kPlainField = std::is_arithmetic_v<V> || std::is_enum_v<V> || std::is_same_v<V, Vector2> ||
                             std::is_same_v<V, Vector3> || std::is_same_v<V, Vector4> ||
                             std::is_same_v<V, Quaternion> || std::is_same_v<V, Color> ||
                             std::is_same_v<V, math::Rect>;

// A field's member pointer kept in FieldInfo::member, and the plain functions that use it.
template <class T, class V>
struct FieldMember {
    static V T::*get(const FieldInfo& f) {
        V T::*m;
        std::memcpy(&m, f.member, sizeof m);
        return m;
    }
    static void copy(const FieldInfo& f, const Component& src, Component& dst, CloneContext& ctx) {
        V T::*m = get(f);
        FieldCodec<V>::copy(static_cast<const T&>(src).*m, static_cast<T&>(dst).*m, ctx);
    }
    static std::ptrdiff_t offset(const FieldInfo& f, const Component& c) {
        const V& v = static_cast<const T&>(c).*get(f);
        return reinterpret_cast<const char*>(&v) - reinterpret_cast<const char*>(&c);
    }
    static void set(FieldInfo& f, V T::*m) {
        static_assert(sizeof m <= sizeof f.member);
        std::memcpy(f.member, &m, sizeof m);
        f.memberOffset = &offset;
        if constexpr (kPlainField<V>) {
            static_assert(std::is_trivially_copyable_v<V>);
            f.plainSize = sizeof(V);
        } else {
            f.copyMember = &copy;
        }
    }
};
}  // namespace detail

namespace detail {
// n bytes from s to d, in words (a run of neighbouring plain fields).
inline void copyBytes(char* d, const char* s, std::size_t n) {
    for (; n >= 16; n -= 16, d += 16, s += 16) std::memcpy(d, s, 16);
    if (n & 8) {
        std::memcpy(d, s, 8);
        d += 8, s += 8;
    }
    if (n & 4) {
        std::memcpy(d, s, 4);
        d += 4, s += 4;
    }
    if (n & 2) {
        std::memcpy(d, s, 2);
        d += 2, s += 2;
    }
    if (n & 1) *d = *s;
}
}  // namespace detail

inline void TypeInfo::copyFields(const Component& src, Component& dst, CloneContext& ctx) const {
    if (planFields_ != fields.size() || planData_ != fields.data()) buildPlan(src);
    const char* s = reinterpret_cast<const char*>(&src);
    char* d = reinterpret_cast<char*>(&dst);
    for (const CopyStep& step : plan_) {
        if (!step.field) detail::copyBytes(d + step.offset, s + step.offset, step.size);
        else if (step.field->copyMember) step.field->copyMember(*step.field, src, dst, ctx);
        else step.field->copy(src, dst, ctx);
    }
}

template <class T>
template <class V>
TypeBuilder<T>& TypeBuilder<T>::field(const std::string& name, V T::*member) {
    info_.fieldsChanged();
    FieldInfo f;
    f.name = name;
    detail::FieldMember<T, V>::set(f, member);
    f.read = [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
        FieldCodec<V>::read(j, static_cast<T&>(c).*member, ctx);
    };
    f.copy = [member](const Component& src, Component& dst, CloneContext& ctx) {
        FieldCodec<V>::copy(static_cast<const T&>(src).*member, static_cast<T&>(dst).*member, ctx);
    };
    for (auto& existing : info_.fields)
        if (existing.name == name) {
            existing = std::move(f);
            return *this;
        }
    info_.fields.push_back(std::move(f));
    return *this;
}

template <class T>
template <class E>
TypeBuilder<T>& TypeBuilder<T>::enumField(const std::string& name, E T::*member, std::vector<std::string> names) {
    info_.fieldsChanged();
    FieldInfo f;
    f.name = name;
    detail::FieldMember<T, E>::set(f, member);
    f.read = [member, names](Component& c, const nlohmann::json& j, LoadContext& ctx) {
        static_cast<T&>(c).*member = static_cast<E>(readEnum(j, names, ctx));
    };
    f.copy = [member](const Component& src, Component& dst, CloneContext&) {
        static_cast<T&>(dst).*member = static_cast<const T&>(src).*member;
    };
    info_.fields.push_back(std::move(f));
    return *this;
}

}  // namespace engine
