#pragma once
// The component registry: each component type registers its name, factory, fields and named
// methods once, beside its class. Loading, instantiating, cloning and messages all use it.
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
};

struct MethodInfo {
    std::string name;
    // Calls the method; a wrong argument kind is converted when it can be, else the call logs and does nothing.
    std::function<void(Component&, const MessageArg&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    StringMap<MethodInfo> methods;
    std::vector<std::string> bases;  // names of registered base types, nearest first

    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
    // This type is `typeName` or derives from a registered type of that name.
    bool is(std::string_view typeName) const;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();
    // Adds or refills the entry of `name`; throws std::logic_error when another C++ type holds the name.
    TypeInfo& add(const std::string& name, std::type_index type, std::function<std::unique_ptr<Component>()> create);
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
    TypeInfo& info = TypeRegistry::instance().add(name, typeid(T), [] { return std::make_unique<T>(); });
    detail::setTypeHooks(typeid(T), detail::hookMask<T>());
    return TypeBuilder<T>(info);
}

}  // namespace engine

#include "platform/core/FieldCodec.h"

namespace engine {

template <class T>
template <class V>
TypeBuilder<T>& TypeBuilder<T>::field(const std::string& name, V T::*member) {
    FieldInfo f;
    f.name = name;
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
    FieldInfo f;
    f.name = name;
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
