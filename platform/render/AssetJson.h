#pragma once
// Reading the render module's JSON asset files (materials, meshes, sprites) with errors that name the place.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/FieldCodec.h"

namespace engine::render_detail {

// Parses text; throws AssetError naming the file, line and column.
nlohmann::json parseAssetJson(const std::string& text, const std::string& file);

// Reads `key` of object `j` into `out` with the scene-file codecs; absent keys leave `out` alone.
template <class V>
void readKey(const nlohmann::json& j, const char* key, V& out, LoadContext& ctx) {
    auto it = j.find(key);
    if (it == j.end()) return;
    std::string base = ctx.pointer;
    ctx.pointer = base + "/" + key;
    FieldCodec<V>::read(*it, out, ctx);
    ctx.pointer = base;
}

// checkKeys: see platform/core/FieldCodec.h.
using engine::checkKeys;

}  // namespace engine::render_detail
