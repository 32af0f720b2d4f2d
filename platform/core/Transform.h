#pragma once
// Position, rotation and scale of a game object in its parent's space, and the object hierarchy.
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace engine {

enum class Space { World, Self };

class Transform : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Vector3 localPosition() const { return localPosition_; }
    void setLocalPosition(const Vector3& p) {
        localPosition_ = p;
        touch();
    }
    Quaternion localRotation() const { return localRotation_; }
    void setLocalRotation(const Quaternion& q);
    Vector3 localScale() const { return localScale_; }
    void setLocalScale(const Vector3& s) {
        localScale_ = s;
        touch();
    }
    Vector3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vector3& e) { setLocalRotation(math::euler(e)); }

    Vector3 position() const;
    void setPosition(const Vector3& p);
    Quaternion rotation() const;
    void setRotation(const Quaternion& q);
    Vector3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(const Vector3& e) { setRotation(math::euler(e)); }
    // World scale, ignoring skew.
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * math::forward; }
    Vector3 right() const { return rotation() * math::right; }
    Vector3 up() const { return rotation() * math::up; }
    void setForward(const Vector3& f) { setRotation(math::lookRotation(f)); }
    void setUp(const Vector3& u) { setRotation(math::fromToRotation(math::up, u)); }
    void setRight(const Vector3& r) { setRotation(math::fromToRotation(math::right, r)); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 transformPoint(const Vector3& p) const;
    Vector3 inverseTransformPoint(const Vector3& p) const;
    // Rotation only.
    Vector3 transformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 inverseTransformDirection(const Vector3& d) const { return math::inverse(rotation()) * d; }
    // Rotation and scale.
    Vector3 transformVector(const Vector3& v) const;
    Vector3 inverseTransformVector(const Vector3& v) const;

    void translate(const Vector3& d, Space space = Space::Self);
    void rotate(const Vector3& eulerDegrees, Space space = Space::Self);
    void rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    void rotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void lookAt(const Vector3& target, const Vector3& worldUp = math::up);
    void lookAt(const Transform& target, const Vector3& worldUp = math::up) { lookAt(target.position(), worldUp); }

    Transform* parent() const { return parent_; }
    Transform* root();
    // Moves under `parent` (nullptr: scene root). With worldPositionStays the world pose is kept.
    void setParent(Transform* parent, bool worldPositionStays = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    // Child by index, or nullptr when out of range.
    Transform* child(int index) const;
    // Descendant by name ("a") or path ("a/b/c"), inactive ones included; nullptr when absent.
    Transform* find(std::string_view path) const;
    // The first descendant named `name`, depth first in child order; none when there is none.
    Transform* findInDescendants(std::string_view name) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(1 << 30); }
    bool isChildOf(const Transform& other) const;
    void detachChildren();

    // Change stamps: every change of a local pose or parent takes the next value of one counter.
    static unsigned long changeCounter() { return s_changes; }
    // This transform's world pose may differ from what it was when the counter read `stamp`.
    bool changedSince(unsigned long stamp) const {
        for (const Transform* t = this; t; t = t->parent_)
            if (t->changedAt_ > stamp) return true;
        return false;
    }

    // This transform's own local pose or parent changed after `stamp` (its ancestors are not looked at).
    bool changedItselfSince(unsigned long stamp) const { return changedAt_ > stamp; }

    // Reads the transforms whose own local pose or parent changed since this reader's previous read,
    // each once however often it changed. While no reader exists nothing is recorded.
    class ChangeReader {
    public:
        ChangeReader();
        ~ChangeReader();
        ChangeReader(const ChangeReader&) = delete;
        ChangeReader& operator=(const ChangeReader&) = delete;
        // Calls f(Transform&) for each transform changed since the previous read and returns true; returns
        // false without calling f when changes went unrecorded (the first read, or more piled up unread
        // than are kept): everything may have changed. `f` must not change transforms.
        template <class F>
        bool read(F&& f) {
            const bool complete = complete_;
            if (complete)
                for (std::size_t i = cursor_; i < s_log.size(); ++i)
                    if (Transform* t = s_log[i]) f(*t);
            finishRead();
            return complete;
        }
        // While f runs: whether `t` is among the transforms this read lists.
        bool listed(const Transform& t) const {
            return t.logIndex_ >= cursor_ && t.logIndex_ < s_log.size() && s_log[t.logIndex_] == &t;
        }

    private:
        void finishRead();
        std::size_t cursor_ = 0;  // entries before it were read
        bool complete_ = false;   // no change went unrecorded since the last read
        friend class Transform;
    };

    // Moves with every change of a parent and every component destroyed or canvas made, so answers
    // worked out from the ancestors' components (the root canvas of a rect) can be kept until it moves.
    static unsigned long hierarchyEpoch() { return s_hierarchy; }
    static void hierarchyChanged() { ++s_hierarchy; }

private:
    // The tree links first: after the component's flags, what the scene's walks read of a transform
    // lies on one or two neighbouring lines.
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    // Sets the local pose under the current parent so that the world pose is (wp, wr, ws).
    void keepWorldPose(const Vector3& wp, const Quaternion& wr, const Vector3& ws);
    static inline unsigned long s_hierarchy = 1;
    void touch() {
        changedAt_ = ++s_changes;
        if (loggedIn_ != s_logGeneration && s_readerCount != 0) logChange();
    }
    void logChange();
    // A transform just made (by a copy) takes a change stamp without a log entry: it holds nothing a log
    // reader knew, as an object made by createObject does not.
    void stampNew() { changedAt_ = ++s_changes; }
    static unsigned long s_changes;
    unsigned long changedAt_ = 0;
    // The world matrix and rotation as last worked out, with the change count then (0: none kept); good
    // while nothing on the way up changed since.
    bool keptSince(unsigned long at) const { return at != 0 && (at == s_changes || !changedSince(at)); }
    void forgetWorld() { worldAt_ = rotationAt_ = 0; }
    mutable Matrix4x4 world_{1};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    mutable unsigned long worldAt_ = 0;
    mutable unsigned long rotationAt_ = 0;
    // The change log: transforms changed since the readers' reads, each listed at most once (at
    // logIndex_) per generation; a read starts a new generation, so a later change lists it again.
    static std::vector<Transform*> s_log;
    static inline unsigned long s_logGeneration = 1;
    static inline int s_readerCount = 0;
    unsigned long loggedIn_ = 0;  // generation of its entry; 0: never listed
    std::size_t logIndex_ = 0;
    friend class GameObject;
    friend class Scene;
    Vector3 localPosition_{0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1};
};

// Registers Transform; listed in registerPlatformTypes.
void registerTransformTypes();

}  // namespace engine
