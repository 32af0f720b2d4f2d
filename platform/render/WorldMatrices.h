#pragma once
// World matrices of the transforms on the path down to the last one asked for, so that things visited in
// hierarchy order (a canvas's graphics, a prefab's renderers) work out their common ancestors once. Each
// is its parent's times its local matrix, the same float operations as Transform::localToWorldMatrix, so
// the same values. Valid while no transform moves: clear() before each walk.
#include <cstddef>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Transform.h"

namespace engine {

class WorldMatrices {
public:
    void clear() { path_.clear(); }

    // t.localToWorldMatrix(). The reference holds until the next call.
    const Matrix4x4& of(const Transform& t) {
        for (std::size_t k = path_.size(); k-- > 0;)
            if (path_[k].transform == &t) {
                path_.resize(k + 1);
                return path_[k].world;
            }
        const Transform* parent = t.parent();
        Matrix4x4 world;
        if (parent) {
            world = of(*parent) * local(t);
        } else {
            path_.clear();
            world = local(t);
        }
        path_.push_back({&t, world});
        return path_.back().world;
    }

    // t.position().
    Vector3 position(const Transform& t) {
        const Transform* parent = t.parent();
        return parent ? Vector3(of(*parent) * Vector4(t.localPosition(), 1.0f)) : t.localPosition();
    }

private:
    static Matrix4x4 local(const Transform& t) {
        const glm::mat3 r = glm::mat3_cast(t.localRotation());
        const Vector3 s = t.localScale();
        return Matrix4x4(Vector4(r[0] * s.x, 0), Vector4(r[1] * s.y, 0), Vector4(r[2] * s.z, 0),
                         Vector4(t.localPosition(), 1));
    }
    struct Entry {
        const Transform* transform;
        Matrix4x4 world;
    };
    std::vector<Entry> path_;
};

}  // namespace engine
