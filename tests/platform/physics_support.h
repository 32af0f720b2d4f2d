/*
 * The make functions create a named object in the given scene, place it, add a collider and, if
 * asked, a rigid body, and return a plain pointer for further set-up. An EventLog added to such an
 * object turns physics callbacks into entries kept in arrival order, which a test then queries by
 * kind. Adding the log from code needs no preparation; registerTestTypes() gives it the type name
 * PhysicsEventLog.
 */
#pragma once
// Helpers for the physics tests: small scenes built in code and a component that records events.
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"

namespace physics_test {

using namespace engine;

// Records every trigger and collision event it receives.
class EventLog : public Behaviour {
public:
    struct Entry {
        std::string kind;   // "triggerEnter", "collisionStay", ...
        std::string other;  // the other collider's object name
        // Left default-constructed in trigger entries, which carry just the name.
        Collision collision;
    };
    std::vector<Entry> entries;

    int count(const std::string& kind) const {
        int n = 0;
        for (auto& e : entries) n += e.kind == kind;
        return n;
    }
    // Searches from the back, so the newest entry of that kind wins; null if there is none. The
    // pointer leads into the vector, so a later event may invalidate it.
    const Entry* last(const std::string& kind) const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->kind == kind) return &*it;
        return nullptr;
    }
    void onTriggerEnter(Collider& c) override { add("triggerEnter", c); }
    void onTriggerStay(Collider& c) override { add("triggerStay", c); }
    void onTriggerExit(Collider& c) override { add("triggerExit", c); }
    void onCollisionEnter(const Collision& c) override { add("collisionEnter", c); }
    void onCollisionStay(const Collision& c) override { add("collisionStay", c); }
    void onCollisionExit(const Collision& c) override { add("collisionExit", c); }

private:
    void add(const char* kind, Collider& c) { entries.push_back({kind, c.gameObject().name(), {}}); }
    void add(const char* kind, const Collision& c) {
        // A collision without an object is logged with an empty name rather than dereferenced.
        entries.push_back({kind, c.gameObject ? c.gameObject->name() : "", c});
    }
};

// The static flag makes repeated calls harmless: the type is registered once per process.
inline void registerTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerType<EventLog>("PhysicsEventLog");
}

inline GameObject* makeBox(Scene& s, const std::string& name, Vector3 pos, Vector3 size, bool body,
                           Transform* parent = nullptr) {
    GameObject* g = s.createObject(name, parent);
    g->transform().setPosition(pos);
    g->addComponent<BoxCollider>()->size = size;
    if (body) g->addComponent<RigidBody>();
    return g;
}

inline GameObject* makeSphere(Scene& s, const std::string& name, Vector3 pos, float radius, bool body,
                              Transform* parent = nullptr) {
    GameObject* g = s.createObject(name, parent);
    g->transform().setPosition(pos);
    g->addComponent<SphereCollider>()->radius = radius;
    if (body) g->addComponent<RigidBody>();
    return g;
}

// A static floor whose top face is at y = 0.
inline GameObject* makeFloor(Scene& s, const std::string& name = "ground") {
    // Centre -0.5 plus half the height of 1 puts the top at 0.
    return makeBox(s, name, {0, -0.5f, 0}, {40, 1, 40}, false);
}

}  // namespace physics_test
