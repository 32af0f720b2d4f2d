#pragma once

namespace carvenne {
// Registers the knife-throwing game's types and scene.
void registerGame();
}  // namespace carvenne
