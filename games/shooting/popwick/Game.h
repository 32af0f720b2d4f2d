#pragma once
// Registration of the bow-and-balloon shooter: its component types and its scene.
namespace popwick {
void registerGame();
}
