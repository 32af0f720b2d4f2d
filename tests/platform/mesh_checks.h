#pragma once
// Checks on triangle meshes for the package tests: closed surfaces, outward faces, convexity, volume.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "platform/render/Mesh.h"

namespace mesh_checks {

using namespace engine;

// Vertices welded by position (to 1e-4), so faces meeting at a seam share their corners.
inline std::vector<int> weld(const Mesh& m) {
    std::map<std::tuple<long, long, long>, int> ids;
    std::vector<int> out;
    for (const Vector3& v : m.vertices) {
        auto key = std::make_tuple(std::lround(v.x * 1e4), std::lround(v.y * 1e4), std::lround(v.z * 1e4));
        auto [it, added] = ids.emplace(key, static_cast<int>(ids.size()));
        out.push_back(it->second);
    }
    return out;
}

// Every welded edge is used once in each direction (a closed, consistently wound surface).
inline ::testing::AssertionResult isClosed(const Mesh& m) {
    auto id = weld(m);
    std::map<std::pair<int, int>, int> edges;
    auto tris = m.triangles();
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
            int a = id[tris[t + k]], b = id[tris[t + (k + 1) % 3]];
            if (a != b) ++edges[{a, b}];
        }
    for (auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        if (n != 1 || back == edges.end() || back->second != 1)
            return ::testing::AssertionFailure() << "edge " << e.first << "-" << e.second << " used " << n << " times, "
                                                 << (back == edges.end() ? 0 : back->second) << " back";
    }
    return ::testing::AssertionSuccess();
}

// Signed volume; positive when the faces point out.
inline double volume(const Mesh& m) {
    double v = 0;
    auto tris = m.triangles();
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3)
        v += glm::dot(m.vertices[tris[t]], glm::cross(m.vertices[tris[t + 1]], m.vertices[tris[t + 2]])) / 6.0;
    return v;
}

// Each vertex normal leans the way its triangles face.
inline ::testing::AssertionResult normalsAgree(const Mesh& m) {
    auto tris = m.triangles();
    if (m.normals.size() != m.vertices.size()) return ::testing::AssertionFailure() << "no normals";
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        Vector3 f = glm::cross(m.vertices[tris[t + 1]] - m.vertices[tris[t]], m.vertices[tris[t + 2]] - m.vertices[tris[t]]);
        for (int k = 0; k < 3; ++k)
            if (glm::dot(f, m.normals[tris[t + k]]) < 0)
                return ::testing::AssertionFailure() << "normal of vertex " << tris[t + k] << " faces inward";
    }
    return ::testing::AssertionSuccess();
}

// No vertex lies outside the plane of any face (slivers, whose planes are not defined, are skipped).
inline ::testing::AssertionResult isConvex(const Mesh& m, float eps = 1e-4f) {
    auto tris = m.triangles();
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        const Vector3& a = m.vertices[tris[t]];
        Vector3 n = glm::cross(m.vertices[tris[t + 1]] - a, m.vertices[tris[t + 2]] - a);
        float len = glm::length(n);
        if (len < 1e-6f) continue;
        for (const Vector3& v : m.vertices)
            if (glm::dot(n / len, v - a) > eps)
                return ::testing::AssertionFailure() << "a vertex lies " << glm::dot(n / len, v - a) << " outside face "
                                                     << t / 3 << " (area " << len / 2 << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace mesh_checks
