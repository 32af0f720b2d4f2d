#pragma once
// A physics world of its own for looking ahead. It holds copies of chosen objects with only their
// colliders, bodies and joints, is stepped only by hand, and is put back into its sources' poses by
// reset() as often as needed without copying anything again. The sources are never moved and no other
// component is copied, so stepping it calls no game code.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {

class GameObject;
class PhysicsWorld;
class RigidBody;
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
    // Whether every body of the copies active since the last reset() sleeps (and there is one): while
    // nothing else touches the copies, further steps move none of them, so they can be left out.
    bool asleep() const;
    // Whether every source and copy is still there, every source still has the pose, active state and
    // velocities the last reset() read from it and the gravity is the same: another reset() would start the
    // copies exactly as that one did. False before the first reset() and after add() or clear().
    bool sourcesUnchanged() const;

    // What reset() reads from a source: world pose for an added root, local pose below it.
    struct Reading {
        Vector3 position{0};
        Quaternion rotation{1, 0, 0, 0};
        Vector3 scale{1};
        Vector3 velocity{0};
        Vector3 angularVelocity{0};
        bool active = false;
        bool operator==(const Reading&) const = default;
    };
    // Everything a reset() now would start the copies from, besides the copied components' settings:
    // every source's reading, the gravity and the solver passes. Two equal starts of copies of the same
    // objects step alike.
    struct Start {
        std::vector<Reading> readings;
        Vector3 gravity{0};
        int solverIterations = 0;
        bool complete = false;  // every source and copy is still there
        bool operator==(const Start&) const = default;
    };
    Start start() const;

    // The copy of `source` (an added object or one below it), or none.
    Transform* copyOf(const Transform& source) const;
    Scene& scene() { return *scene_; }
    PhysicsWorld& world() { return *world_; }

private:
    using Read = Reading;
    struct Entry {
        Ref<Transform> source;
        Ref<Transform> copy;
        bool root = false;
        Read read;
    };
    static Read readSource(const Transform& s, bool root);
    std::unique_ptr<Scene> scene_;
    PhysicsWorld* world_ = nullptr;
    std::vector<Entry> entries_;  // every copied object, each added tree in depth-first order
    std::unordered_map<const Transform*, std::size_t> index_;
    std::vector<Ref<RigidBody>> bodies_;  // of the copies active at the last reset()
    bool readValid_ = false;  // every entry's `read` is what the last reset() used
    Vector3 gravity_{0};      // the gravity when it did
};

}  // namespace engine
