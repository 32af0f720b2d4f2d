#pragma once
// Turns the scene's canvases into the frame's UI draw list: every drawn graphic's quads in drawing order,
// in screen pixels (overlay and camera canvases) or world positions (world-space canvases).
namespace engine {

class Scene;
struct UiDrawList;

void buildUiDrawList(Scene& scene, UiDrawList& out);

}  // namespace engine
