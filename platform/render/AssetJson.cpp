/*
 * Hands asset text and its file name straight to the shared JSON parser.
 */
#include "platform/render/AssetJson.h"

#include <cstring>

namespace engine::render_detail {

nlohmann::json parseAssetJson(const std::string& text, const std::string& file) { return parseJsonDocument(text, file); }

}  // namespace engine::render_detail
