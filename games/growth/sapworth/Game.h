#pragma once
// Registration of the tree-pruning game: its component types and its scene.
namespace sapworth {
void registerGame();
}
