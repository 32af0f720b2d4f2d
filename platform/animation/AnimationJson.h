#pragma once
// Reading the animation module's JSON files (controllers, clips) with errors that name the file and place.
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/FieldCodec.h"

namespace engine::animation_detail {

// Parses text; throws AssetError naming the file, line and column.
nlohmann::json parseJson(const std::string& text, const std::string& file);

// Fails unless `j` is an object whose keys are all in `allowed`; the error names the object's place.
inline void checkObjectKeys(const nlohmann::json& j, std::initializer_list<const char*> allowed, LoadContext& ctx) {
    engine::checkKeys(j, allowed, ctx, false);
}

// Sets ctx.pointer to `base` + "/" + `key` for the scope of one read.
class PointerScope {
public:
    PointerScope(LoadContext& ctx, const std::string& key) : ctx_(ctx), saved_(ctx.pointer) { ctx.pointer += "/" + key; }
    ~PointerScope() { ctx_.pointer = saved_; }
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;

private:
    LoadContext& ctx_;
    std::string saved_;
};

// Readers for one key of an object; an absent key leaves `out` alone.
void readString(const nlohmann::json& j, const char* key, std::string& out, LoadContext& ctx);
void readBool(const nlohmann::json& j, const char* key, bool& out, LoadContext& ctx);
void readInt(const nlohmann::json& j, const char* key, int& out, LoadContext& ctx);
// A finite number; with `positive`, also above zero.
void readNumber(const nlohmann::json& j, const char* key, float& out, LoadContext& ctx, bool positive = false);

}  // namespace engine::animation_detail
