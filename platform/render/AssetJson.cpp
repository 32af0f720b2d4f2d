#include "platform/render/AssetJson.h"

#include <cstring>

namespace engine::render_detail {

nlohmann::json parseAssetJson(const std::string& text, const std::string& file) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        std::size_t end = e.byte > 0 ? std::min<std::size_t>(e.byte - 1, text.size()) : 0;
        int line = 1, col = 1;
        for (std::size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') ++line, col = 1;
            else ++col;
        }
        std::string msg = e.what();
        auto p = msg.find("syntax error");
        throw AssetError(file + ": at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
                         (p == std::string::npos ? msg : msg.substr(p)));
    }
}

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
