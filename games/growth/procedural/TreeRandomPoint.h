#pragma once
// An attraction point of a procedural tree: free while its object is active; a branch tip claims it by
// deactivating the object. Its marker mesh is hidden before the first frame.
#include "platform/core/Component.h"

namespace procedural {

class TreeRandomPoint : public engine::Behaviour {
public:
    int treeIndex = 0;  // which tree of a several-tree owner the point belongs to

    void start() override;
};

// Registers the component types of this header; listed in procedural::registerTreeTypes.
void registerTreeRandomPointTypes();

}  // namespace procedural
