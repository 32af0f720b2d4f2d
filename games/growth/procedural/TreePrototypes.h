#pragma once
// Early tree experiments kept with the tree: a round tube through a list of points (TreeBranch), a
// marker set at random vertices of a mesh (CreatePoints) and an empty skinned-mesh holder (CreateMesh).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {
class MeshFilter;
class SkinnedMeshRenderer;
}  // namespace engine

namespace procedural {

class TreeBranch : public engine::Behaviour {
public:
    struct Point {
        engine::Vector3 _position{0};
        float _radius = 0.1f;
        float _lastSize = 0;
        int _verticesId = 0;
        float _distanceFromRoot = 0;
        bool _grown = false;
    };

    int _nbAttractors = 400;
    float _radius = 5;
    engine::Vector3 _startPosition{0};
    float _branchLength = 0.2f;
    float _timeBetweenIterations = 0.5f;
    float _attractionRange = 0.1f;
    float _killRange = 0.5f;
    float _randomGrowth = 0.1f;
    int _radialSubdivisions = 10;
    float _extremitiesSize = 0.05f;
    float _invertGrowth = 2;
    std::vector<Point> _branches;
    engine::Ref<engine::MeshFilter> _filter;

    void start() override;
    // Builds the tube: (c + 1) x s vertices and c x s x 6 indices for c points and s subdivisions.
    void ToMesh();
};

class CreatePoints : public engine::Behaviour {
public:
    int randomPointCount = 100;
    void start() override;
};

class CreateMesh : public engine::Behaviour {
public:
    engine::Ref<engine::SkinnedMeshRenderer> _renderer;
    void start() override;
};

// Registers the component types of this header; listed in procedural::registerTreeTypes.
void registerTreePrototypesTypes();

}  // namespace procedural
