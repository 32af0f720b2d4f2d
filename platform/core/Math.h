#pragma once
// Vector, quaternion and colour types of the engine, with the axis and Euler conventions:
// x right, y up, z forward; Euler angles in degrees applied about z, then x, then y (q = qy * qx * qz).
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

// RGBA colour with float channels in [0, 1].
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};

namespace math {

constexpr float PI = 3.14159265358979323846f;
constexpr float Deg2Rad = PI / 180.0f;
constexpr float Rad2Deg = 180.0f / PI;
constexpr float Epsilon = 1e-6f;

inline const Vector3 forward{0, 0, 1};
inline const Vector3 back{0, 0, -1};
inline const Vector3 up{0, 1, 0};
inline const Vector3 down{0, -1, 0};
inline const Vector3 right{1, 0, 0};
inline const Vector3 left{-1, 0, 0};
inline const Vector3 zero{0, 0, 0};
inline const Vector3 one{1, 1, 1};
inline const Quaternion identity{1, 0, 0, 0};

inline float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Linear interpolation with the factor clamped to [0, 1].
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
inline float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vector3 lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * clamp01(t); }
inline Vector2 lerp(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * clamp01(t); }
inline Color lerp(const Color& a, const Color& b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Parameter of v between a and b, clamped to [0, 1]; 0 when a == b.
inline float inverseLerp(float a, float b, float v) { return a == b ? 0.0f : clamp01((v - a) / (b - a)); }
float lerpAngle(float a, float b, float t);
// Shortest signed difference b - a in degrees, in (-180, 180].
float deltaAngle(float a, float b);
float repeat(float t, float length);
float pingPong(float t, float length);
float moveTowards(float current, float target, float maxDelta);
Vector3 moveTowards(const Vector3& current, const Vector3& target, float maxDelta);
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed = INFINITY);
Vector3 smoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                   float deltaTime, float maxSpeed = INFINITY);
float smoothStep(float from, float to, float t);

// Vector helpers that never divide by zero.
Vector3 normalized(const Vector3& v);
Vector2 normalized(const Vector2& v);
inline float magnitude(const Vector3& v) { return glm::length(v); }
inline float sqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
inline float distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
// Unsigned angle in degrees between two vectors (0 when either is zero).
float angle(const Vector3& a, const Vector3& b);
float signedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
Vector3 project(const Vector3& v, const Vector3& onNormal);
Vector3 projectOnPlane(const Vector3& v, const Vector3& planeNormal);
Vector3 clampMagnitude(const Vector3& v, float maxLength);
Vector3 scale(const Vector3& a, const Vector3& b);

// Quaternions.
Quaternion euler(float x, float y, float z);
Quaternion euler(const Vector3& degrees);
// Euler angles in degrees, each in [0, 360).
Vector3 eulerAngles(const Quaternion& q);
Quaternion angleAxis(float degrees, const Vector3& axis);
// Rotation whose forward is `forward` and whose up is as close to `upwards` as possible.
Quaternion lookRotation(const Vector3& forward, const Vector3& upwards = up);
Quaternion fromToRotation(const Vector3& from, const Vector3& to);
Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion nlerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
float angle(const Quaternion& a, const Quaternion& b);
Quaternion inverse(const Quaternion& q);

// Colours.
void rgbToHsv(const Color& c, float& h, float& s, float& v);
Color hsvToRgb(float h, float s, float v);

// Ray and plane.
struct Ray {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1};
    Vector3 getPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;  // signed distance of the origin along the normal
    Plane() = default;
    Plane(const Vector3& n, const Vector3& point);
    bool raycast(const Ray& ray, float& enter) const;
    float getDistanceToPoint(const Vector3& p) const { return glm::dot(normal, p) + distance; }
};

// Axis-aligned box.
struct Bounds {
    Vector3 center{0};
    Vector3 extents{0};
    Bounds() = default;
    Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void setMinMax(const Vector3& mn, const Vector3& mx);
    void encapsulate(const Vector3& p);
    void encapsulate(const Bounds& b);
    bool contains(const Vector3& p) const;
    bool intersects(const Bounds& b) const;
};

// Rectangle with an origin at its minimum corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 size() const { return {width, height}; }
    bool contains(const Vector2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

}  // namespace math
}  // namespace engine
