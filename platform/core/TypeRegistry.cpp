#include "platform/core/TypeRegistry.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/core/Log.h"

namespace engine {

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
    auto it = methods.find(n);
    return it == methods.end() ? nullptr : &it->second;
}

bool TypeInfo::is(std::string_view typeName) const {
    if (name == typeName) return true;
    for (auto& b : bases)
        if (b == typeName) return true;
    return false;
}

// Offsets are the same in every component of the type: the first one copied gives them. Between two
// hand-written copies (which may read what was copied before them), plain values are copied first, as
// runs of neighbouring bytes, then the fields with a copy function of their type (each reads and writes
// its own member only), in field order.
void TypeInfo::buildPlan(const Component& sample) const {
    plan_.clear();
    plan_.reserve(fields.size());
    std::vector<std::pair<std::ptrdiff_t, std::size_t>> plain;
    std::vector<const FieldInfo*> members;
    auto flush = [&] {
        std::sort(plain.begin(), plain.end());
        for (std::size_t i = 0; i < plain.size();) {
            const std::ptrdiff_t begin = plain[i].first;
            std::ptrdiff_t end = begin + static_cast<std::ptrdiff_t>(plain[i].second);
            // Neighbours join the run; a field registered twice (the same bytes) is copied once.
            for (++i; i < plain.size() && plain[i].first <= end; ++i)
                end = std::max(end, plain[i].first + static_cast<std::ptrdiff_t>(plain[i].second));
            plan_.push_back({begin, static_cast<std::size_t>(end - begin), nullptr});
        }
        for (const FieldInfo* f : members) plan_.push_back({0, 0, f});
        plain.clear();
        members.clear();
    };
    for (const FieldInfo& f : fields) {
        if (f.plainSize && f.memberOffset) {
            plain.emplace_back(f.memberOffset(f, sample), f.plainSize);
        } else if (f.copyMember) {
            members.push_back(&f);
        } else {
            flush();
            plan_.push_back({0, 0, &f});
        }
    }
    flush();
    planFields_ = fields.size();
    planData_ = fields.data();
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry r;
    return r;
}

TypeInfo& TypeRegistry::add(const std::string& name, std::type_index type, TypeInfo::Factory create) {
    auto it = byName_.find(name);
    if (it != byName_.end()) {
        // A name belongs to one C++ type: another type under it would silently replace the first.
        if (it->second->type != type)
            throw std::logic_error("component type name \"" + name + "\" is taken by another C++ type (" +
                                   it->second->type.name() + ", now " + type.name() +
                                   "); register a game's type under its namespace-qualified name, e.g. \"mygame." +
                                   name + "\"");
        // The same type again (repeated set-up in tests) keeps one entry, freshly filled.
        TypeInfo& info = *it->second;
        info.fields.clear();
        info.fieldsChanged();
        info.methods.clear();
        info.bases.clear();
        info.create = create;
        byType_[type] = &info;
        return info;
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    info->create = create;
    TypeInfo* raw = info.get();
    byName_.emplace(name, std::move(info));
    byType_[type] = raw;
    return *raw;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [n, _] : byName_) out.push_back(n);
    return out;
}

void throwUnregisteredBase(std::string_view type) {
    throw std::logic_error("component type \"" + std::string(type) +
                           "\" names a base type that is not registered yet; register the base first");
}

void logBadMessageArg(std::string_view type, std::string_view method) {
    Log::warning(std::string(type) + "." + std::string(method) + ": argument of the wrong kind");
}

}  // namespace engine
