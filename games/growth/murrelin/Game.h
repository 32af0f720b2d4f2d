#pragma once
// Registration of the dye race: its component types (the dye surface's with them) and its scene.
namespace murrelin {
void registerGame();
}
