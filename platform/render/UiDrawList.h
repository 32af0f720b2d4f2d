#pragma once
// What the UI hands the renderer each frame: textured quads in drawing order.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace engine {

struct UiQuad {
    // Corners bottom-left, top-left, top-right, bottom-right: screen pixels (z = 0) for overlay
    // canvases, world positions for world-space canvases.
    Vector3 corners[4];
    Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Color color = Color::white();
    std::shared_ptr<Texture> texture;  // null: plain colour
    bool worldSpace = false;
    // World-space quads: where their canvas stands, so canvases draw back to front.
    Vector3 canvasOrigin{0};
    // Pixel clip rectangle (scroll views); width 0 = no clip.
    math::Rect clip;
};

struct UiDrawList {
    std::vector<UiQuad> quads;
    // Two lists of one non-zero version hold the same quads (the UI's builder says so); 0: unknown. The
    // backend keeps its vertices of a version instead of building and uploading them again.
    std::uint64_t version = 0;
    // The builder's pieces of the list, in order and covering it: where each drawn graphic's quads are,
    // and a stamp that is the same only for the same quads. Empty: not known.
    struct Part {
        std::uint64_t stamp;
        std::uint32_t first, count;
    };
    std::vector<Part> parts;
    void clear() {
        quads.clear();
        version = 0;
        parts.clear();
    }
};

}  // namespace engine
