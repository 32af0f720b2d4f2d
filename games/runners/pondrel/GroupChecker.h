#pragma once
// The parent of a group of gates: it counts its gates before its first frame, and the group is full
// while none of them has been taken (a taken gate leaves its parent at once).
#include "platform/core/Component.h"

namespace pondrel {

class GroupChecker : public engine::Behaviour {
public:
    int _count = 0;

    void start() override { countGates(); }
    // Counts the direct children once (also when asked before the first frame).
    void countGates();
    bool isGroupFull();

private:
    bool _counted = false;
};

// Registers the component types of this header; listed in pondrel::registerGame.
void registerGroupCheckerTypes();

}  // namespace pondrel
