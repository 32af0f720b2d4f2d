#pragma once

namespace decalmo {
// Registers the sticker-peeling puzzle's types and scene.
void registerGame();
}  // namespace decalmo
