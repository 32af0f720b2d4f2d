#pragma once

namespace haulden {
// Registers the garbage-truck game's types and scene.
void registerGame();
}  // namespace haulden
