/*
 * Registers the empty marker component under its scene-file name, "quibbet.ModelInfo".
 */
#include "games/stacking/quibbet/ModelInfo.h"

#include "platform/core/TypeRegistry.h"

namespace quibbet {

void registerModelInfoTypes() { engine::registerType<ModelInfo>("quibbet.ModelInfo"); }

}  // namespace quibbet
