#pragma once
// A sheet of paper that folds flat along a line: a square grid mesh of two sides (sub-mesh 0 the front,
// facing up, sub-mesh 1 the back) whose part beyond the fold turns over and lies on top. The fold follows
// a handle: where the handle rests, the sheet is flat; moved toward the sheet, the corner it rested on is
// carried to it, along the perpendicular bisector of the rest and current points.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {

class Mesh;

class PaperFold : public Behaviour {
public:
    Ref<Transform> handle;  // the moving fold point
    float size = 2;         // the sheet's side, in its object's units
    int segments = 16;      // grid cells per side (1 to 128)
    float lift = 0.003f;    // how far the folded part lies above the sheet

    ~PaperFold() override;

    // Builds the sheet on this object's MeshFilter and takes the handle's present place as its rest.
    void init();
    // Takes the handle's present place as the flat sheet's rest (after the sheet or the handle was moved).
    void captureRest();
    // Rebuilds the vertices for the handle's present place.
    void recompute();
    // The handle's rest point, in this object's space.
    const Vector3& restPoint() const { return rest_; }
    // Share of the sheet's vertices turned over (0 flat).
    float foldedShare() const;
    std::shared_ptr<Mesh> mesh() const { return mesh_; }

    void start() override { init(); }
    void lateUpdate() override;

private:
    std::shared_ptr<Mesh> mesh_;
    Vector3 rest_{0};
    Vector3 lastHandle_{0};
    int folded_ = 0;
    int builtSegments_ = 1;  // the grid's cells per side, fixed when built
    float flatSize_ = 0;     // the side the vertices were last laid out for
    bool flat_ = false;      // the vertices are the flat sheet of flatSize_
    bool built_ = false;
};

void registerPaperFoldTypes();

}  // namespace engine
