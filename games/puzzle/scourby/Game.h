#pragma once

namespace scourby {
// Registers the tiled-wall saw game's types and scene.
void registerGame();
}  // namespace scourby
