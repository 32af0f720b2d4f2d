#pragma once

namespace jivorin {
// Registers the dance game's types and scene.
void registerGame();
}  // namespace jivorin
