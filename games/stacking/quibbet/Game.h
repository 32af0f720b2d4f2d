#pragma once

namespace quibbet {
// Registers the cup-flipping stack game's types and scene.
void registerGame();
}  // namespace quibbet
