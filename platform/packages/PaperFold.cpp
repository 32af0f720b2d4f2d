#include "platform/packages/PaperFold.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

namespace engine {

namespace {
constexpr float kRestEpsilon = 1e-4f;
}

namespace {

// The flat sheet of one grid and side length: built once, copied into every new sheet of that shape.
struct FlatSheet {
    int segments = 0;
    float size = 0;
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> front, back;
    math::Bounds bounds;
};

FlatSheet buildFlatSheet(int n, float s) {
    FlatSheet f;
    f.segments = n;
    f.size = s;
    const int side = n + 1;
    const auto count = static_cast<std::size_t>(2 * side * side);
    f.vertices.reserve(count);
    f.normals.reserve(count);
    f.uv.reserve(count);
    Vector3 mn(std::numeric_limits<float>::infinity()), mx(-std::numeric_limits<float>::infinity());
    // Two copies of the grid: the front (normal up) and the back (normal down, reversed triangles).
    for (int face = 0; face < 2; ++face)
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x) {
                float u = static_cast<float>(x) / static_cast<float>(n), v = static_cast<float>(z) / static_cast<float>(n);
                const Vector3 p((u - 0.5f) * s, face == 0 ? 0.0f : -0.0005f, (v - 0.5f) * s);
                f.vertices.push_back(p);
                f.normals.emplace_back(0, face == 0 ? 1.0f : -1.0f, 0);
                f.uv.emplace_back(u, v);
                mn = glm::min(mn, p);
                mx = glm::max(mx, p);
            }
    f.bounds.setMinMax(mn, mx);
    f.front.reserve(static_cast<std::size_t>(6 * n * n));
    f.back.reserve(static_cast<std::size_t>(6 * n * n));
    const auto at = [side](int face, int x, int z) { return static_cast<std::uint32_t>(face * side * side + z * side + x); };
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            // Clockwise seen from above is the front face (the engine's winding).
            f.front.insert(f.front.end(), {at(0, x, z), at(0, x, z + 1), at(0, x + 1, z + 1), at(0, x, z), at(0, x + 1, z + 1),
                                           at(0, x + 1, z)});
            f.back.insert(f.back.end(), {at(1, x, z), at(1, x + 1, z + 1), at(1, x, z + 1), at(1, x, z), at(1, x + 1, z),
                                         at(1, x + 1, z + 1)});
        }
    return f;
}

// The few shapes in use, the last one used first (a level's sheets share one or two).
const FlatSheet& flatSheet(int n, float s) {
    static std::vector<std::unique_ptr<FlatSheet>> kept;
    constexpr std::size_t kKept = 4;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i]->segments == n && kept[i]->size == s) {
            std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i), kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return *kept.front();
        }
    if (kept.size() == kKept) kept.pop_back();
    kept.insert(kept.begin(), std::make_unique<FlatSheet>(buildFlatSheet(n, s)));
    return *kept.front();
}

// The storage of sheets gone, for the next sheets made (a level's sheets go as the next level's are made).
struct SpareSheet {
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> front, back;
};
constexpr std::size_t kSpareSheets = 6;  // a level has at most six sheets
std::vector<SpareSheet>& spareSheets() {
    // Never destroyed: a sheet may go after the statics do (a scene held until the program ends).
    static auto* spare = new std::vector<SpareSheet>();
    return *spare;
}

}  // namespace

PaperFold::~PaperFold() {
    // Only a mesh no one else holds gives its storage back.
    if (!mesh_ || mesh_.use_count() != 1 || mesh_->subMeshes.size() != 2) return;
    auto& spare = spareSheets();
    if (spare.size() >= kSpareSheets) return;
    spare.push_back({std::move(mesh_->vertices), std::move(mesh_->normals), std::move(mesh_->uv),
                     std::move(mesh_->subMeshes[0]), std::move(mesh_->subMeshes[1])});
}

void PaperFold::init() {
    if (built_) return;
    built_ = true;
    const int n = std::clamp(segments, 1, 128);
    const float s = std::isfinite(size) && size > 0 ? size : 1.0f;
    const FlatSheet& flat = flatSheet(n, s);
    builtSegments_ = n;
    mesh_ = std::make_shared<Mesh>();
    mesh_->name = "paper";
    // The indices are in range by construction: set without the per-index check and bounds of setTriangles.
    mesh_->setSubMeshCount(2);
    auto& spare = spareSheets();
    if (!spare.empty()) {
        SpareSheet& kept = spare.back();
        mesh_->vertices = std::move(kept.vertices);
        mesh_->normals = std::move(kept.normals);
        mesh_->uv = std::move(kept.uv);
        mesh_->subMeshes[0] = std::move(kept.front);
        mesh_->subMeshes[1] = std::move(kept.back);
        spare.pop_back();
    }
    mesh_->vertices.assign(flat.vertices.begin(), flat.vertices.end());
    mesh_->normals.assign(flat.normals.begin(), flat.normals.end());
    mesh_->uv.assign(flat.uv.begin(), flat.uv.end());
    mesh_->subMeshes[0].assign(flat.front.begin(), flat.front.end());
    mesh_->subMeshes[1].assign(flat.back.begin(), flat.back.end());
    mesh_->setBounds(flat.bounds);
    mesh_->markChanged();
    flatSize_ = s;
    flat_ = true;
    if (auto* filter = getComponent<MeshFilter>()) filter->setMesh(mesh_);
    captureRest();
}

void PaperFold::captureRest() {
    rest_ = handle ? transform().inverseTransformPoint(handle->position()) : Vector3(0);
    rest_.y = 0;
    lastHandle_ = rest_;
    // At its rest the sheet is flat wherever the rest lies: a sheet already flat at this size stays as it is.
    const float s = std::isfinite(size) && size > 0 ? size : 1.0f;
    if (flat_ && flatSize_ == s) return;
    recompute();
}

void PaperFold::recompute() {
    if (!mesh_) return;
    // The grid keeps the cell count it was built with.
    const int n = builtSegments_;
    const int side = n + 1;
    const float s = std::isfinite(size) && size > 0 ? size : 1.0f;
    Vector3 w = handle ? transform().inverseTransformPoint(handle->position()) : rest_;
    w.y = 0;
    if (!std::isfinite(w.x) || !std::isfinite(w.z)) w = rest_;
    lastHandle_ = w;
    Vector3 d = rest_ - w;
    const float len = glm::length(d);
    const bool flat = !(len > kRestEpsilon);
    if (!flat) d /= len;
    const Vector3 mid = (rest_ + w) * 0.5f;
    folded_ = 0;
    // The bounds are gathered as the vertices are written (a second pass over them costs as much again).
    Vector3 mn(std::numeric_limits<float>::infinity()), mx(-std::numeric_limits<float>::infinity());
    for (int face = 0; face < 2; ++face)
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x) {
                const std::size_t i = static_cast<std::size_t>(face * side * side + z * side + x);
                const float u = static_cast<float>(x) / static_cast<float>(n), v = static_cast<float>(z) / static_cast<float>(n);
                Vector3 p((u - 0.5f) * s, face == 0 ? 0.0f : -0.0005f, (v - 0.5f) * s);
                Vector3 normal(0, face == 0 ? 1.0f : -1.0f, 0);
                const float beyond = flat ? -1.0f : glm::dot(Vector3(p.x, 0, p.z) - mid, d);
                if (beyond > 0) {
                    // Turned over about the fold line: mirrored in the sheet's plane, upside down, on top.
                    p -= 2.0f * beyond * d;
                    p.y = lift - p.y;
                    normal = -normal;
                    if (face == 0) ++folded_;
                }
                mesh_->vertices[i] = p;
                mesh_->normals[i] = normal;
                mn = glm::min(mn, p);
                mx = glm::max(mx, p);
            }
    math::Bounds bounds;
    bounds.setMinMax(mn, mx);
    mesh_->setBounds(bounds);
    mesh_->markChanged();
    flat_ = flat;
    flatSize_ = s;
}

float PaperFold::foldedShare() const {
    const int side = (built_ ? builtSegments_ : std::clamp(segments, 1, 128)) + 1;
    return static_cast<float>(folded_) / static_cast<float>(side * side);
}

void PaperFold::lateUpdate() {
    if (!built_ || !handle) return;
    Vector3 w = transform().inverseTransformPoint(handle->position());
    w.y = 0;
    if (glm::length(w - lastHandle_) > kRestEpsilon) recompute();
}

void registerPaperFoldTypes() {
    registerType<PaperFold>("PaperFold")
        .field("handle", &PaperFold::handle)
        .field("size", &PaperFold::size)
        .field("segments", &PaperFold::segments)
        .field("lift", &PaperFold::lift)
        .method("recompute", &PaperFold::recompute);
}

}  // namespace engine
