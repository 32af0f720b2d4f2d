#pragma once
// A physics world of its own for looking ahead. It holds copies of chosen objects with only their
// colliders, bodies and joints, is stepped only by hand, and is put back into its sources' poses by
// reset() as often as needed without copying anything again. The sources are never moved and no other
// component is copied, so stepping it calls no game code.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Ref.h"

namespace engine {

class GameObject;
class PhysicsWorld;
class Scene;
class Transform;

class PhysicsPreview {
public:
    PhysicsPreview();
    ~PhysicsPreview();
    PhysicsPreview(const PhysicsPreview&) = delete;
    PhysicsPreview& operator=(const PhysicsPreview&) = delete;

    // Copies `source` and everything below it, in their current poses, and returns the copy's root (a root
    // of the preview's scene, placed at the source's world pose). A source added before returns its copy.
    GameObject* add(const GameObject& source);
    // Drops every copy.
    void clear();
    // Every copy back in its source's current pose and active state, its bodies at the sources' velocities,
    // broken joints repaired, and the world's contact history forgotten, as if the copies were new. Copies
    // of sources destroyed since stay as they are.
    void reset();
    // Advances the preview by dt seconds (ignored for dt <= 0).
    void step(float dt);

    // The copy of `source` (an added object or one below it), or none.
    Transform* copyOf(const Transform& source) const;
    Scene& scene() { return *scene_; }
    PhysicsWorld& world() { return *world_; }

private:
    struct Entry {
        Ref<Transform> source;
        Ref<Transform> copy;
        bool root = false;
    };
    std::unique_ptr<Scene> scene_;
    PhysicsWorld* world_ = nullptr;
    std::vector<Entry> entries_;  // every copied object, each added tree in depth-first order
    std::unordered_map<const Transform*, std::size_t> index_;
};

}  // namespace engine
