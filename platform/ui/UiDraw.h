#pragma once
// Turns the scene's canvases into the frame's UI draw list: every drawn graphic's quads in drawing order,
// in screen pixels (overlay and camera canvases) or world positions (world-space canvases).
namespace engine {

class Scene;
struct UiDrawList;

// Appends to `out`. A graphic whose inputs (its own drawn fields, rect, pose, alpha, clip, canvas camera)
// are as at the last build hands over the quads it gave then, without building them again. Into an empty
// list, the list's version stays the last build's while every graphic handed over the same quads in the
// same order (a list that held quads before gets version 0).
void buildUiDrawList(Scene& scene, UiDrawList& out);

// What the last build did: graphics drawn, and of them how many built their quads afresh.
struct UiDrawStats {
    int graphics = 0;
    int rebuilt = 0;
};
const UiDrawStats& lastUiDrawStats();

}  // namespace engine
