#pragma once
// A registered field read and copied through a component's accessors instead of its member.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/TypeRegistry.h"

namespace engine {

// A field read and copied through the component's accessors.
template <class T, class V>
void accessorField(TypeBuilder<T>& b, const std::string& name, std::function<V(const T&)> get,
                   std::function<void(T&, const V&)> set) {
    FieldInfo f;
    f.name = name;
    f.read = [set](Component& c, const nlohmann::json& j, LoadContext& ctx) {
        V v{};
        FieldCodec<V>::read(j, v, ctx);
        set(static_cast<T&>(c), v);
    };
    f.copy = [get, set](const Component& s, Component& d, CloneContext&) {
        set(static_cast<T&>(d), get(static_cast<const T&>(s)));
    };
    b.info().fields.push_back(std::move(f));
}

}  // namespace engine
