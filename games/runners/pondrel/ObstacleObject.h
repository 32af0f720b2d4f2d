#pragma once
// A gate on the path: the runner passing through it gains or loses the followers of its type. In a
// group only the first gate reached counts; a taken gate leaves its parent at once and is destroyed,
// and the controller on "Canvas" hears "updateNumber".
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Collider;
class GameObject;
}  // namespace engine

namespace pondrel {

class GroupChecker;
class Streamer;

class ObstacleObject : public engine::Behaviour {
public:
    // Tip labels of the gate's two faces; kept for the level data, not read.
    struct tipTextData {
        engine::Ref<engine::GameObject> tipText;
        int tipNumber = 0;
    };

    int type = 1;  // 1 to 7, see rules::gateValue
    engine::Ref<GroupChecker> _group;
    std::vector<tipTextData> datas;

    void start() override { findGroup(); }
    void onTriggerEnter(engine::Collider& other) override;
    // The followers this gate gives: rules::gateValue of its type (0 for a type outside the table).
    int value() const;

    // Applies the gate to the runner (the tips, the effect, the count) and removes the gate. Nothing
    // when the gate was taken already or its group is no longer full; true when it counted.
    bool take(Streamer& streamer);
    bool taken() const { return _taken; }

private:
    void findGroup();
    bool _groupLooked = false;
    // Set when the gate counts: a second collider of the same step finds it taken.
    bool _taken = false;
};

// Registers the component types of this header; listed in pondrel::registerGame.
void registerObstacleObjectTypes();

}  // namespace pondrel
