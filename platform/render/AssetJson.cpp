#include "platform/render/AssetJson.h"

#include <cstring>

namespace engine::render_detail {

nlohmann::json parseAssetJson(const std::string& text, const std::string& file) { return parseJsonDocument(text, file); }

void checkKeys(const nlohmann::json& j, std::initializer_list<const char*> allowed, LoadContext& ctx) {
    if (!j.is_object()) ctx.fail("an object, got " + describe(j));
    for (auto& [k, v] : j.items()) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || k == a;
        if (!ok) {
            std::string list;
            for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
            ctx.pointer += "/" + k;
            ctx.fail("one of the keys " + list + ", got \"" + k + "\"");
        }
    }
}

}  // namespace engine::render_detail
