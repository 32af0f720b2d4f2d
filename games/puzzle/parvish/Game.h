#pragma once

namespace parvish {
// Registers the ball-dividing puzzle's types and scene.
void registerGame();
}  // namespace parvish
