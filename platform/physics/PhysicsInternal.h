#pragma once
// Internal to platform/physics: the Bullet side of the world. Never include outside this folder.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/HullRay.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace engine {

class Mesh;

namespace physics {

inline btVector3 toBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion toGlm(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }

// A world pose composed from local positions, rotations and scales (skew ignored).
struct Pose {
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1};
    bool operator==(const Pose&) const = default;
};
Pose worldPose(const Transform& t);
// The pose of `child` given its parent's world pose.
Pose compose(const Pose& parent, const Transform& child);
// Sets the transform's local pose so that its world pose is (p, q); returns the pose read back.
Pose setWorldPose(Transform& t, const Vector3& p, const Quaternion& q);

struct BodyRec;
struct ColliderRec;
struct JointRec;

// What one Bullet collision object stands for (its user pointer).
struct ObjectTag {
    BodyRec* body = nullptr;          // the body it belongs to; nullptr for a static collider
    ColliderRec* collider = nullptr;  // its only collider; nullptr for a compound
    bool trigger = false;
    bool empty = false;  // a body without solid colliders: simulated, never touches anything
    bool leaving = false;  // being taken out of Bullet with others in one pass (removeObjects)
};

// The inputs a collider's shape was built from.
struct ShapeKey {
    int kind = -1;
    Vector3 size{0};
    float radius = 0, height = 0;
    int direction = 1;
    bool convex = false;
    const Mesh* mesh = nullptr;
    std::uint64_t meshVersion = 0;
    Vector3 scale{1};
    bool hull = false;  // a mesh built as its convex hull
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderRec {
    // Records come and go with their components: from the small-block pools.
    static void* operator new(std::size_t size) { return smallblocks::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { smallblocks::release(p, size); }
    PhysicsWorld::Impl* world = nullptr;
    Collider* collider = nullptr;  // nullptr once the component left the world
    std::uint64_t seq = 0;
    int slot = -1;
    BodyRec* body = nullptr;  // the body it is part of; nullptr when static
    bool dead = false;
    bool trigger = false;  // as built
    int layer = 0;         // the object's layer at the last flush
    int kind = 0;          // 0 box, 1 sphere, 2 capsule, 3 mesh
    ShapeKey key;
    bool built = false;
    Vector3 center{0};  // as built
    std::shared_ptr<btOptimizedBvh> bvh;  // a triangle mesh's tree, maybe shared (outlives the shape)
    std::unique_ptr<btCollisionShape> shape;
    float volume = 0;
    // Triangle mesh data (scaled, in the object's rotated frame) and the mesh's uvs by vertex.
    std::vector<btScalar> meshVerts;
    std::vector<int> meshIdx;
    std::vector<Vector2> meshUv;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    bool concave = false;
    // Face planes of a convex hull with volume, for exact rays (empty for other shapes).
    std::vector<HullPlane> hullPlanes;
    // Own collision object: static colliders and triggers.
    std::unique_ptr<btCollisionObject> object;
    ObjectTag tag;
    bool inWorld = false;
    Pose pose;          // this step's world pose of the collider's object
    Pose lastPose;      // pose the own object was last placed at
    bool placed = false;
    btTransform local;  // pose of the shape in the body frame (attached colliders)
    Pose relative;      // object pose relative to the body's object (attached colliders)
    bool relativeSet = false;
    bool posed = false;          // pose (or relative) computed since it joined or changed body
    std::uint64_t markedIn = 0;  // the flush that listed it to be looked at again
    std::size_t chainSlot = ~std::size_t{0};  // its transform's slot in the world's chain table
    std::uint64_t pairedIn = 0;  // the gathering of touching pairs that last put it in one
};

struct BodyRec {
    static void* operator new(std::size_t size) { return smallblocks::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { smallblocks::release(p, size); }
    PhysicsWorld::Impl* world = nullptr;
    RigidBody* rb = nullptr;  // nullptr once the component left the world
    std::uint64_t seq = 0;
    bool dead = false;
    std::vector<ColliderRec*> colliders;  // attached colliders, by creation
    bool shapeDirty = true;
    std::unique_ptr<btRigidBody> body;
    std::uint64_t builtIn = 0;  // the flush that made the Bullet body
    std::unique_ptr<btCompoundShape> compound;
    ObjectTag tag;
    bool inWorld = false;
    Vector3 com{0};  // centre of mass in the object's rotated, unscaled frame
    btVector3 inertia{1, 1, 1};  // per unit mass
    unsigned comVersion = 0;
    Pose pose;      // this step's world pose of the object
    Pose lastPose;  // pose last given to or read from the body
    bool synced = false;
    bool posed = false;          // pose computed at least once
    std::uint64_t markedIn = 0;  // the flush that listed it for work
    std::uint64_t movedIn = 0;   // the flush that computed its pose again
    bool waiting = false;        // listed in the world's waiting bodies
    bool syncPending = false;    // its pose was left for later by a query that cannot hit it (listed in pendingSyncs)
    bool poseStale = false;      // and so was working its pose out (syncPending is set too)
    // Settings as applied to Bullet.
    float mass = -1;
    bool kinematic = false;
    bool detect = true;  // detectCollisions at the last flush
    bool gravity = true;
    int constraints = -1;
    int ccd = -1;
    // movePosition / moveRotation for the next step.
    bool movePending = false, writeKinematic = false;
    Vector3 movePos{0};
    Quaternion moveRot{1, 0, 0, 0};
    bool moveHasPos = false, moveHasRot = false;
    btVector3 preVelocity{0, 0, 0};
    bool wasAwake = false;
    int depth = 0;
    // The nearest body above this one and its place in the world's write order (set by orderBodies).
    BodyRec* parentBody = nullptr;
    int order = 0;
};

// The settings of a joint that are applied to a built constraint, flattened for a bitwise comparison
// (a value that is not a number equals itself, so it configures the constraint once).
struct JointSettings {
    static constexpr int kMax = 40;
    float v[kMax] = {};
    int n = 0;
    void push(float x) { v[n < kMax ? n++ : kMax - 1] = x; }
    bool operator==(const JointSettings& o) const;
};

struct JointRec {
    static void* operator new(std::size_t size) { return smallblocks::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { smallblocks::release(p, size); }
    Joint* joint = nullptr;
    std::uint64_t seq = 0;
    bool dead = false;
    // The joint's kind, resolved once: at most one of these is set (neither for a fixed joint).
    bool kindKnown = false;
    ConfigurableJoint* configurable = nullptr;
    HingeJoint* hinge = nullptr;
    // The bodies as last looked up; they stand while the world's body epoch and the connected component
    // are unchanged (records are only freed after an epoch change).
    std::uint64_t lookedEpoch = 0;
    RigidBody* lookedConnectedRb = nullptr;
    BodyRec* lookedOwn = nullptr;
    BodyRec* lookedConnected = nullptr;
    BodyRec* own = nullptr;
    BodyRec* connected = nullptr;
    btRigidBody* ownBt = nullptr;
    btRigidBody* connectedBt = nullptr;
    unsigned ownCom = 0, connectedCom = 0;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    std::unique_ptr<btTypedConstraint> limit;  // distance limit of the limited linear axes
    // Frames in the objects' rotated, unscaled frames (world frame for the world).
    btTransform frameConnected, frameOwn;
    // Inputs the constraint was built and configured from.
    Vector3 anchor{0}, connectedAnchor{0}, axis{0}, secondary{0};
    bool autoAnchor = true, collide = false;
    bool configured = false;
    JointSettings settings;
    // Linear drives as configured (spring, damper, force cap, target) and which axes have one.
    bool drives[3] = {false, false, false};
    float driveSpring[3] = {0, 0, 0}, driveDamper[3] = {0, 0, 0}, driveMax[3] = {0, 0, 0}, driveTarget[3] = {0, 0, 0};
};

// A hit of a ray before it is sorted and filled in.
struct RayHitRec {
    ColliderRec* rec;
    btScalar fraction;
    btVector3 normal;
    int triangle;
};

// A pair of colliders touching (or overlapping, for triggers) after a step.
struct Pair {
    ColliderRec* a = nullptr;  // lower sequence number
    ColliderRec* b = nullptr;
    std::uint64_t seqA = 0, seqB = 0;
    bool trigger = false;
    int firstPoint = 0, pointCount = 0;
    btVector3 impulseOnA{0, 0, 0};
    bool gone = false;  // ended early: one collider left the world
    bool operator<(const Pair& o) const {
        if (seqA != o.seqA) return seqA < o.seqA;
        if (seqB != o.seqB) return seqB < o.seqB;
        return trigger < o.trigger;
    }
    bool sameKey(const Pair& o) const { return seqA == o.seqA && seqB == o.seqB && trigger == o.trigger; }
};

// An event due for a pair after a step.
struct PairEvent {
    int kind;  // 0 enter, 1 stay, 2 exit
    bool trigger;
    Collider* a;
    Collider* b;
    std::uint64_t seqA, seqB;
    int pair;  // index into the current pairs; -1 for exits
};

// A contact point of a pair, with the normal pointing toward the pair's collider a.
struct PairPoint {
    btVector3 point;
    btVector3 normalTowardA;
    float separation;
};

}  // namespace physics

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& owner);
    ~Impl();

    PhysicsWorld& owner;
    Scene& scene;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<std::unique_ptr<physics::BodyRec>> bodies;
    std::vector<std::unique_ptr<physics::ColliderRec>> colliders;
    std::vector<std::unique_ptr<physics::JointRec>> joints;
    std::vector<physics::BodyRec*> writeOrder;
    bool writeOrderDirty = true;
    std::vector<physics::ColliderRec*> slots;
    std::vector<int> freeSlots;
    std::uint64_t nextSeq = 1;
    bool anyDead = false;
    // Moves whenever a body joins or leaves the world or gets its Bullet body: joint look-ups follow.
    std::uint64_t bodyEpoch = 1;
    Vector3 gravity{0};
    std::set<std::pair<std::uint64_t, std::uint64_t>> ignoredPairs;
    long steps = 0;

    // Touching pairs after the last step, sorted; their points.
    std::vector<physics::Pair> pairs;
    std::vector<physics::PairPoint> points;
    std::uint64_t pairsSerial = 1;  // moves whenever the touching pairs are gathered again or dropped
    int delivering = 0;
    bool stepping = false;

    // Membership, called by the components at once; Bullet objects follow at the next flush.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderParentChanged(Collider& c);
    void addBody(RigidBody& rb);
    void removeBody(RigidBody& rb);
    void addJoint(Joint& j);
    void removeJoint(Joint& j);

    // Bodies with work for the next flush besides a move: new, to be rebuilt, or with a move waiting.
    // Whatever sets shapeDirty or movePending outside a flush lists the body here.
    std::vector<physics::BodyRec*> waitingBodies;
    void bodyWaits(physics::BodyRec& b);
    // The nearest live body of this world on `g` or above it.
    physics::BodyRec* findBody(const GameObject& g) const;
    // Live bodies by their object's transform, in an open-addressed table at most half full; an object
    // with several bodies of this world is counted so and looked up by its components.
    struct BodySlot {
        const Transform* transform = nullptr;
        physics::BodyRec* body = nullptr;
        int count = 0;
    };
    std::vector<BodySlot> bodySlots = std::vector<BodySlot>(16);
    std::size_t bodySlotsUsed = 0;
    const BodySlot* bodySlot(const Transform* t) const;
    void indexBody(physics::BodyRec& b);
    void unindexBody(physics::BodyRec& b);
    std::vector<Transform*> adoptStack;  // addBody's walk below the body
    void moveCollider(physics::ColliderRec* c, physics::BodyRec* to);

    struct Filter;
    // Brings the Bullet objects up to date with the components and transforms. Queries pass
    // withJoints = false: constraints do not change what they find, and the step brings them up to date.
    // A query also passes its filter: a moved kinematic body it cannot hit keeps its old place in Bullet
    // until a flush that needs it (its pose is kept, and the body listed in pendingSyncs).
    void flush(bool withJoints = true, const Filter* query = nullptr);
    // Puts a body whose pose a query left for later where its transform now is.
    void syncPendingPose(physics::BodyRec& b) {
        if (b.syncPending && b.body) syncPending(b);
    }
    void syncPending(physics::BodyRec& b);
    // The position a body not yet built in Bullet will have there, when it is known without building it
    // (its centre of mass is at its origin and no move waits): reading it needs no flush.
    bool unbuiltPosition(const physics::BodyRec& b, Vector3& out) const;
    std::vector<physics::BodyRec*> pendingSyncs;
    // The objects of the pending bodies' colliders, read for their layers by every query (made again
    // when the pending bodies or the membership changed).
    std::vector<const GameObject*> pendingObjects;
    bool pendingObjectsDirty = false;
    bool pendingSynced = false;  // a pending body was synced since the list was last compacted
    std::uint64_t pendingMembership = 0;
    // Lists the pending bodies a flush for `query` (every one for a flush without one) must sync.
    void markPending(const Filter* query);
    // Hits of a single-hit query, kept between queries (with room for the usual few from the start).
    template <class T>
    static std::vector<T> withRoom(std::size_t n) {
        std::vector<T> v;
        v.reserve(n);
        return v;
    }
    std::vector<RaycastHit> rayScratch = withRoom<RaycastHit>(4);
    std::vector<physics::ColliderRec*> overlapScratch = withRoom<physics::ColliderRec*>(32);
    // The probe object of overlaps and the sphere of sphere overlaps, kept between queries.
    btCollisionObject overlapProbe;
    btSphereShape probeSphere{1};
    std::vector<physics::RayHitRec> rayHits = withRoom<physics::RayHitRec>(16);
    void step(float dt);
    void restart();
    // Builds the broadphase's tree of resting objects again when it has grown much since the last build.
    void rebuildRestingTree();
    int restingTreeLeaves = 0;  // its size at the last build

    // Queries.
    struct Filter {
        std::uint32_t mask;
        bool triggers;
        const physics::ColliderRec* only = nullptr;
    };
    Filter makeFilter(std::uint32_t mask, QueryTriggerInteraction q) const;
    bool accepts(const Filter& f, const physics::ColliderRec* r) const;
    // Whether a query with filter `f` could find any collider of body `b`.
    bool mayFind(const Filter& f, const physics::BodyRec& b) const;
    bool ray(const Vector3& origin, const Vector3& direction, float maxDistance, const Filter& f, bool all,
             std::vector<RaycastHit>& out);
    bool sweep(const btConvexShape& shape, const Vector3& origin, const Quaternion& rot, const Vector3& direction,
               float maxDistance, const Filter& f, RaycastHit& hit);
    void overlap(btCollisionShape& shape, const Vector3& position, const Quaternion& rot, const Filter& f,
                 std::vector<Collider*>& out);

    // The brings-up-to-date step of a query (none when autoSyncTransforms is off); inside a query run
    // it is skipped while the run's last sync still holds for `f`.
    void syncForQuery(const Filter& f);
    bool runSyncHolds(const Filter& f) const;
    // Open query runs, latest first, and what the last sync made inside them was made for.
    PhysicsWorld::QueryRun* openRuns = nullptr;
    void endRuns();  // the world goes: its open runs forget it
    struct RunSync {
        bool valid = false;
        Filter filter{0, false, nullptr};
        std::uint64_t serial = 0, membership = 0;
        unsigned long transforms = 0, hierarchy = 0, layers = 0;
    } runSync;

    // Shape of a collider in world space.
    btTransform shapeTransform(const physics::ColliderRec& r) const;
    bool containsPoint(const physics::ColliderRec& r, const btVector3& p) const;
    void fillHit(RaycastHit& hit, const physics::ColliderRec& r, const btVector3& point, const btVector3& normal,
                 float distance, int triangle) const;

    // Events.
    void gatherPairs();
    // False when a handler destroyed the world (with its scene); nothing of it may be touched then.
    bool deliver(std::vector<physics::Pair>& previous);
    // Exits due when collider `c` (record `r`, part of `body` until now) leaves the world.
    void sendExits(physics::ColliderRec* r, Collider& c, RigidBody* body);
    physics::ColliderRec* slotRec(int slot, const physics::ObjectTag* tag) const;
    std::vector<physics::Pair> runs, previousPairs;
    std::vector<physics::PairPoint> rawPoints;
    std::vector<int> runOrder;
    std::vector<physics::PairEvent> events, laterEvents;
    Collision scratch;
    // Per delivery depth (exits are sent from hooks of a delivery); a deque keeps outer depths' lists in place.
    struct Exit {
        Collider* other;
        std::uint64_t seq;
        bool trigger;
    };
    std::deque<std::vector<Component*>> recipientScratch;
    std::deque<std::vector<Exit>> exitScratch;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

private:
    void buildShape(physics::ColliderRec& r, const physics::ShapeKey& key);
    void placeOwnObject(physics::ColliderRec& r);
    void removeOwnObject(physics::ColliderRec& r);
    void rebuildBody(physics::BodyRec& b);
    void createBody(physics::BodyRec& b);
    void applyBodySettings(physics::BodyRec& b);
    void syncBodyPose(physics::BodyRec& b);
    void updateJoint(physics::JointRec& j);
    // Breaking thresholds of the joints for a step of dt; joints the step broke let go.
    void armBreaking(float dt);
    void collectBroken();
    // Scales the linear drives of a joint for this step so that none pulls harder than its cap.
    void capDrives(physics::JointRec& j);
    void dropConstraint(physics::JointRec& j);
    void removeBodyFromWorld(physics::BodyRec& b);
    void addBodyToWorld(physics::BodyRec& b);
    // Takes the Bullet objects of dead records out, all in one pass over the touching contacts and two
    // over the broadphase pairs (not two per object).
    void removeDead();
    void removeObjects(const std::vector<btCollisionObject*>& list);
    std::vector<btCollisionObject*> leavingObjects;
    std::vector<std::uint64_t> deadSeqs;  // freeDead's dead colliders
    btNullPairCache noPairs;  // stands in for the pair cache while objects whose pairs are gone leave
    // Broadphase pairs of a flush that adds many objects, found in one pass over the trees at its end
    // instead of one walk of both trees per new or moved object.
    bool deferPairs(std::size_t fresh);
    void findDeferredPairs();
    bool pairsDeferred = false;
    void writeBack();
    // Wakes the bodies touching `o` (it is about to move or go away).
    void wakeTouching(const btCollisionObject* o);
    // With onlyMarked, only the triggers listed by this flush or on a body listed by it.
    void placeAttachedTriggers(bool updateAabb, bool onlyMarked = false);
    // Live triggers that are part of a body, listed again after membership or trigger changes.
    std::vector<physics::ColliderRec*> attachedTriggers;
    bool attachedTriggersDirty = true;
    // Live bodies parents first, each with its parent body; made again when bodies or parents changed.
    void orderBodies();
    unsigned long orderedHierarchy = 0;
    std::uint64_t orderedBodyEpoch = 0;
    // What a flush looks at: the records whose transform, or one above it, changed since the last flush
    // (from the transforms' change log), colliders whose settings changed, and bodies with work waiting.
    Transform::ChangeReader changes;
    std::uint64_t flushSerial = 0;
    std::vector<physics::ColliderRec*> markedColliders;
    std::vector<physics::BodyRec*> markedBodies, movedBodies;
    // The transforms holding a record or above one (walks from a changed transform enter no other
    // subtree), and the records each holds: made again when parents or membership changed.
    std::vector<const Transform*> chainSlots = std::vector<const Transform*>(64, nullptr);
    int chainBits = 6;  // chainSlots holds 1 << chainBits
    unsigned long chainHierarchy = 0;
    std::uint64_t membership = 1, chainMembership = 0;  // moves with every record added or removed
    static constexpr std::size_t kNoSlot = ~std::size_t{0};
    // The slot of `t`, or kNoSlot when it is in no chain.
    std::size_t chainSlot(const Transform* t) const;
    void rebuildChains();
    struct ChainRecord {
        physics::ColliderRec* collider;  // one of the two is set
        physics::BodyRec* body;
    };
    std::vector<std::uint32_t> chainFirst, chainCount;  // per slot: its records in chainRecords
    // World poses of chain transforms, worked out once per flush (parents first) and shared by every
    // record below them: per slot, the pose and the flush that computed it.
    std::vector<physics::Pose> chainPoses;
    std::vector<std::uint64_t> chainPosedIn;
    // worldPose(t), from the poses already worked out in this flush; transforms do not move in a flush.
    physics::Pose flushPose(const Transform& t);
    const physics::Pose& chainPose(std::size_t slot);
    std::vector<ChainRecord> chainRecords;
    std::vector<std::pair<std::size_t, ChainRecord>> chainScratch;
    std::vector<std::pair<const Transform*, std::size_t>> walkScratch;  // transforms and their slots
    void markCollider(physics::ColliderRec& r);
    void markBody(physics::BodyRec& b);
    void markMovedBody(physics::BodyRec& b);
    // Convex hulls already worked out, by the points they were made from (bit for bit): a level built
    // again makes the same hulls, and a copy of a built hull is the same shape. At most kKeptHulls.
    struct KeptHull {
        std::vector<btScalar> points;
        std::unique_ptr<btConvexHullShape> shape;
        std::vector<physics::HullPlane> planes;
    };
    std::vector<KeptHull> keptHulls;
    const KeptHull* keptHull(const std::vector<btScalar>& points) const;
    void keepHull(const std::vector<btScalar>& points, const btConvexHullShape& shape,
                  const std::vector<physics::HullPlane>& planes);
    // Trees of triangle meshes, by the triangles they were built from (bit for bit), shared by the shapes
    // made from the same ones. At most kKeptBvhs.
    struct KeptBvh {
        std::vector<btScalar> verts;
        std::vector<int> idx;
        std::shared_ptr<btOptimizedBvh> bvh;
    };
    std::vector<KeptBvh> keptBvhs;
    std::shared_ptr<btOptimizedBvh> keptBvh(const std::vector<btScalar>& verts, const std::vector<int>& idx) const;
    void keepBvh(const std::vector<btScalar>& verts, const std::vector<int>& idx,
                 const std::shared_ptr<btOptimizedBvh>& bvh);
    std::vector<std::shared_ptr<btOptimizedBvh>> retiredBvhs;
    // Shapes and mesh data replaced by a flush, kept until its bodies are rebuilt (shapes go first).
    std::vector<std::vector<btScalar>> retiredVerts;
    std::vector<std::vector<int>> retiredIdx;
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> retiredArrays;
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
    // Lists the records below the transforms changed since the last flush (every record when the log
    // could not tell).
    void markMoved();
    bool queryFlush = false;  // markMoved works for a query's flush
    // Brings one listed collider's pose, shape and own object up to date.
    void updateCollider(physics::ColliderRec& r);
    void freeDead();
};

}  // namespace engine
