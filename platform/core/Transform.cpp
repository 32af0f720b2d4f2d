#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"

namespace engine {

unsigned long Transform::s_changes = 0;
std::vector<Transform*> Transform::s_log;

namespace {

// Readers of the change log, and how many entries it keeps for a reader that lags behind.
std::vector<Transform::ChangeReader*>& readers() {
    static std::vector<Transform::ChangeReader*> list;
    return list;
}
constexpr std::size_t kLogLimit = 1 << 15;

}  // namespace

// The child list's storage is kept for the next object; its log entry is cleared.
Transform::~Transform() {
    if (loggedIn_ != 0 && logIndex_ < s_log.size() && s_log[logIndex_] == this) s_log[logIndex_] = nullptr;
    smallblocks::SpareLists<std::vector<Transform*>>::give(children_);
}

// Every reader's cursor is at or before any entry of the current generation, so an entry of an older
// one that some reader has not passed yet may move to the end: that reader still meets it.
void Transform::logChange() {
    if (loggedIn_ != 0 && logIndex_ < s_log.size() && s_log[logIndex_] == this) s_log[logIndex_] = nullptr;
    if (s_log.size() >= kLogLimit) {
        // A reader has not read for long: it is told to look at everything, and the log starts again.
        for (ChangeReader* r : readers()) {
            if (r->cursor_ != s_log.size()) r->complete_ = false;
            r->cursor_ = 0;
        }
        s_log.clear();
        ++s_logGeneration;
    }
    loggedIn_ = s_logGeneration;
    logIndex_ = s_log.size();
    s_log.push_back(this);
}

Transform::ChangeReader::ChangeReader() {
    readers().push_back(this);
    ++s_readerCount;
    cursor_ = s_log.size();
}

Transform::ChangeReader::~ChangeReader() {
    auto& list = readers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    --s_readerCount;
    if (list.empty()) {
        s_log.clear();
        ++s_logGeneration;
    }
}

void Transform::ChangeReader::finishRead() {
    cursor_ = s_log.size();
    complete_ = true;
    ++s_logGeneration;
    for (const ChangeReader* r : readers())
        if (r->cursor_ != s_log.size()) return;
    // Every reader is at the end: the log starts again (its storage kept).
    s_log.clear();
    for (ChangeReader* r : readers()) r->cursor_ = 0;
}

void Transform::setLocalRotation(const Quaternion& q) {
    float len = glm::length(q);
    localRotation_ = (len > 1e-12f && std::isfinite(len)) ? q / len : math::identity;
    touch();
}

// Translation * rotation * scale, written out: the rotation's columns scaled, the position last (the
// same values the three matrix products give for finite poses).
Matrix4x4 Transform::localToWorldMatrix() const {
    if (keptSince(worldAt_)) return world_;
    const glm::mat3 r = glm::mat3_cast(localRotation_);
    const Matrix4x4 local(Vector4(r[0] * localScale_.x, 0), Vector4(r[1] * localScale_.y, 0),
                          Vector4(r[2] * localScale_.z, 0), Vector4(localPosition_, 1));
    world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    worldAt_ = s_changes;
    return world_;
}

// The last inverse worked out is kept with the matrix it inverts (compared bit for bit, so the answer is
// the one glm::inverse gives): copies placed under one parent ask for that parent's inverse again and again.
Matrix4x4 Transform::worldToLocalMatrix() const {
    struct Kept {
        float world[16];
        float inverse[16];
        bool valid;
    };
    static_assert(sizeof(Matrix4x4) == sizeof(float[16]));
    thread_local constinit Kept kept{};
    const Matrix4x4 w = localToWorldMatrix();
    Matrix4x4 inv;
    if (kept.valid && std::memcmp(kept.world, &w, sizeof w) == 0) {
        std::memcpy(&inv, kept.inverse, sizeof inv);
        return inv;
    }
    inv = glm::inverse(w);
    std::memcpy(kept.world, &w, sizeof w);
    std::memcpy(kept.inverse, &inv, sizeof inv);
    kept.valid = true;
    return inv;
}

Vector3 Transform::position() const {
    return parent_ ? Vector3(parent_->localToWorldMatrix() * Vector4(localPosition_, 1.0f)) : localPosition_;
}

void Transform::setPosition(const Vector3& p) {
    touch();
    if (!parent_) {
        localPosition_ = p;
        return;
    }
    Vector3 local = parent_->inverseTransformPoint(p);
    if (std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z)) {
        localPosition_ = local;
        return;
    }
    // A parent scaled to zero on an axis has no inverse: solve the other axes, keep this one's offset.
    Vector3 d = math::inverse(parent_->rotation()) * (p - parent_->position());
    Vector3 s = parent_->lossyScale();
    for (int i = 0; i < 3; ++i)
        if (s[i] != 0) localPosition_[i] = d[i] / s[i];
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    if (keptSince(rotationAt_)) return worldRotation_;
    worldRotation_ = parent_->rotation() * localRotation_;
    rotationAt_ = s_changes;
    return worldRotation_;
}

void Transform::setRotation(const Quaternion& q) {
    setLocalRotation(parent_ ? math::inverse(parent_->rotation()) * q : q);
}

Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vector3 Transform::transformPoint(const Vector3& p) const { return Vector3(localToWorldMatrix() * Vector4(p, 1.0f)); }

Vector3 Transform::inverseTransformPoint(const Vector3& p) const {
    return Vector3(worldToLocalMatrix() * Vector4(p, 1.0f));
}

Vector3 Transform::transformVector(const Vector3& v) const { return Vector3(localToWorldMatrix() * Vector4(v, 0.0f)); }

Vector3 Transform::inverseTransformVector(const Vector3& v) const {
    return Vector3(worldToLocalMatrix() * Vector4(v, 0.0f));
}

void Transform::translate(const Vector3& d, Space space) {
    setPosition(position() + (space == Space::Self ? transformDirection(d) : d));
}

void Transform::rotate(const Vector3& e, Space space) {
    Quaternion q = math::euler(e);
    if (space == Space::Self) setLocalRotation(localRotation_ * q);
    else setRotation(q * rotation());
}

void Transform::rotate(const Vector3& axis, float degrees, Space space) {
    if (space == Space::Self) setLocalRotation(localRotation_ * math::angleAxis(degrees, axis));
    else setRotation(math::angleAxis(degrees, axis) * rotation());
}

void Transform::rotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = math::angleAxis(degrees, axis);
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::lookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 d = target - position();
    if (math::sqrMagnitude(d) < 1e-12f) return;
    setRotation(math::lookRotation(d, worldUp));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[index];
}

Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

Transform* Transform::findInDescendants(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->gameObject().name() == name) return c;
        if (Transform* t = c->findInDescendants(name)) return t;
    }
    return nullptr;
}

int Transform::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : gameObject().scene()->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : gameObject().scene()->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    if (Scene* s = gameObject().scene()) s->structureChanged();
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    Scene* scene = gameObject().scene();
    if (newParent && newParent->gameObject().scene() != scene) {
        Log::error("setParent: parent belongs to another scene");
        return;
    }
    if (newParent && newParent->isChildOf(*this)) {
        Log::error("setParent: cannot parent an object under its own descendant");
        return;
    }
    // The world pose to keep (only read when it is kept).
    Vector3 wp{0}, ws{1};
    Quaternion wr = math::identity;
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else if (scene) {
        scene->detachRoot(this);
    }
    parent_ = newParent;
    touch();
    hierarchyChanged();
    if (scene) scene->structureChanged();
    if (parent_) parent_->children_.push_back(this);
    else if (scene) scene->attachRoot(this);
    if (worldPositionStays) keepWorldPose(wp, wr, ws);
    // Components not yet awake are told nothing: their awake and onEnable see the new parent anyway (a
    // copy being built is moved under its parent before any of it wakes).
    gameObject().forEachInSubtree([](GameObject& g) {
        for (std::size_t i = 0; i < g.components().size(); ++i)
            if (g.components()[i]->awoken()) g.components()[i]->onParentChanged();
    });
    if (scene) scene->updateActivation(gameObject());
}

void Transform::keepWorldPose(const Vector3& wp, const Quaternion& wr, const Vector3& ws) {
    setPosition(wp);
    setRotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
    for (int i = 0; i < 3; ++i) localScale_[i] = ps[i] != 0 ? ws[i] / ps[i] : ws[i];
    touch();
}

void Transform::detachChildren() {
    auto kids = children_;
    for (Transform* c : kids) c->setParent(nullptr, true);
}

void registerTransformTypes() { registerType<Transform>("Transform"); }

}  // namespace engine
