#pragma once
// Houses that fall apart into debris: a house whose "main" children become the pieces, a shell without
// collisions, a component that flattens a group of pieces into its parent, and a hook that turns the
// fragments of any demolished object into pieces.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class Transform;
}

namespace haulden {

class House : public engine::Behaviour {
public:
    bool _initialized = false;
    engine::Ref<engine::Transform> _main;
    int _garbageCount = 0;

    void start() override { init(); }
    // Once: flattens the groups below "main", breaks "main" (its Fracture), and makes every child of "main" a
    // piece tagged "walkman".
    void init();
    int getGarbageCount() const { return _garbageCount; }
};

// A house's outer shell: its colliders (and those below it) are removed at start.
class HouseExterior : public engine::Behaviour {
public:
    void start() override;
};

// Moves its object's children up to its parent (inactive ones are destroyed), then destroys its object.
class ExplodeChildren : public engine::Behaviour {
public:
    bool explodeWhenStart = false;
    bool destroyParent = true;

    void start() override;
    void explodeChildren();

private:
    bool _exploded = false;
};

// Adds a WalkMan to every fragment of any object that breaks while it lives, and logs their number.
class TestFractureEvent : public engine::Behaviour {
public:
    void start() override;
    void onDestroy() override;
    void MyMethod(engine::GameObject& demolished, const std::vector<engine::GameObject*>& fragments);

private:
    int _listener = -1;
};

void registerHouseTypes();

}  // namespace haulden
