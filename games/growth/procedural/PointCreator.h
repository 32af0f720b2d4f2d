#pragma once
// Generates a tree's attraction points: stations along the segment from child "0" to child "1", each a
// disc of random points (children named "cube") around the segment; can mirror another creator's points.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace procedural {

class PointCreator : public engine::Behaviour {
public:
    int step = 5;
    int step_count = 2;
    float radius = 0.1f;
    float radiusAddition = 0;
    engine::Vector3 offset{0};
    int index = 0;
    int counterPartIndex = 0;
    bool _initialized = false;

    void start() override { init(); }
    void init();
    void createRandomPoints();
    void copyChildPositionsFrom(PointCreator& creator);
};

// Registers the component types of this header; listed in procedural::registerTreeTypes.
void registerPointCreatorTypes();

}  // namespace procedural
