/*
 * Scalar, vector, rotation, colour and bounds helpers that keep no state between calls; smoothing
 * velocity belongs to the caller. Angles are in degrees at the interface and converted to radians
 * only around trigonometric calls. Many functions build on a few primitives: repeat() wraps values
 * for the angle functions, and normalized() returns zero for tiny vectors, which the rotation
 * builders test for and answer with identity.
 */
#include "platform/core/Math.h"

namespace engine::math {

float repeat(float t, float length) {
    if (length == 0) return 0;
    // floor rounds down, so negative input wraps upwards: repeat(-30, 360) is -30 + 360 = 330. The
    // clamp catches rounding just outside the range.
    return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
    if (length == 0) return 0;
    // One full cycle is there and back, twice the length. With length 3, t = 4 gives 3 - |4 - 3| =
    // 2, on the way back.
    t = repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// Shortest signed turn from a to b, above -180 and up to 180. From 10 to 350 the wrapped
// difference is 340, which becomes -20.
float deltaAngle(float a, float b) {
    float d = repeat(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
    // Returning the target itself avoids overshoot and lets callers compare for equality on
    // arrival.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vector3 moveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

// Moves like a damped spring without oscillating. The caller must keep velocity between calls,
// since it is both read and updated here.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x) by a polynomial, which stays between 0 and 1 however long the time step
    // is.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance still to cover limits the speed; the working target is then shifted to
    // match.
    change = clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the result has passed the real target, or there was no distance to cover. It then
    // lands on the target and the velocity becomes 0; the deltaTime test avoids 0/0.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = deltaTime > 0 ? (out - original) / deltaTime : 0.0f;
    }
    return out;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
    // Picks the equivalent target nearest to current: from 350 to 10 it becomes 370. The result
    // can therefore lie outside 0 to 360.
    target = current + deltaAngle(current, target);
    return smoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

// Each axis is damped on its own, so maxSpeed limits each component and not the length of the
// movement.
Vector3 smoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                   float deltaTime, float maxSpeed) {
    return {smoothDamp(current.x, target.x, velocity.x, smoothTime, deltaTime, maxSpeed),
            smoothDamp(current.y, target.y, velocity.y, smoothTime, deltaTime, maxSpeed),
            smoothDamp(current.z, target.z, velocity.z, smoothTime, deltaTime, maxSpeed)};
}

float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    // Eases in and out: t = 0.25 becomes -0.03125 + 0.1875 = 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

Vector3 normalized(const Vector3& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vector3(0);
}

Vector2 normalized(const Vector2& v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vector2(0);
}

float angle(const Vector3& a, const Vector3& b) {
    float d = std::sqrt(sqrMagnitude(a) * sqrMagnitude(b));
    if (d < 1e-15f) return 0;
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    return std::acos(clamp(glm::dot(a, b) / d, -1.0f, 1.0f)) * Rad2Deg;
}

float signedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    float a = angle(from, to);
    float s = glm::dot(axis, glm::cross(from, to));
    // The sign tells which side of the axis the cross product falls on: from +x to +y about +z is
    // +90. A zero product counts as positive.
    return s < 0 ? -a : a;
}

Vector3 project(const Vector3& v, const Vector3& onNormal) {
    float sq = glm::dot(onNormal, onNormal);
    // A near-zero normal projects to nothing, so projectOnPlane() then returns v unchanged. Other
    // normals need not be unit length, because of the division by sq.
    if (sq < Epsilon) return Vector3(0);
    return onNormal * (glm::dot(v, onNormal) / sq);
}

Vector3 projectOnPlane(const Vector3& v, const Vector3& planeNormal) { return v - project(v, planeNormal); }

Vector3 clampMagnitude(const Vector3& v, float maxLength) {
    float len = glm::length(v);
    if (len > maxLength && len > 0) return v / len * maxLength;
    return v;
}

Vector3 scale(const Vector3& a, const Vector3& b) { return a * b; }

Quaternion angleAxis(float degrees, const Vector3& axis) {
    Vector3 n = normalized(axis);
    if (n == Vector3(0)) return identity;
    return glm::angleAxis(degrees * Deg2Rad, n);
}

Quaternion euler(float x, float y, float z) {
    // The rightmost factor acts first: z, then x, then y. eulerAngles() depends on this order.
    return angleAxis(y, up) * angleAxis(x, right) * angleAxis(z, forward);
}

Quaternion euler(const Vector3& d) { return euler(d.x, d.y, d.z); }

static float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which must read as 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vector3 eulerAngles(const Quaternion& qIn) {
    // Inverse of q = qy * qx * qz: read the rotation matrix R = Ry * Rx * Rz.
    Quaternion q = glm::normalize(qIn);
    glm::mat3 m = glm::mat3_cast(q);  // column-major: m[col][row]
    float r12 = m[2][1];              // row 1, col 2
    float sx = -r12;
    sx = clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near x = ±90 degrees the y and z turns share an axis and can't be told apart, so the other
    // branch sets z to 0 and gives the whole turn to y.
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrap360(x * Rad2Deg), wrap360(y * Rad2Deg), wrap360(z * Rad2Deg)};
}

Quaternion lookRotation(const Vector3& fwd, const Vector3& upwards) {
    Vector3 f = normalized(fwd);
    if (f == Vector3(0)) return identity;
    Vector3 u = normalized(upwards);
    Vector3 r = glm::cross(u, f);
    if (glm::length(r) < 1e-5f) {
        // Forward parallel to up: pick any perpendicular.
        Vector3 alt = std::fabs(f.y) < 0.9f ? up : forward;
        r = glm::cross(alt, f);
    }
    r = normalized(r);
    // Rebuilt from the other two so that the three columns are perpendicular; upwards is only a
    // hint.
    u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quaternion fromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = normalized(from), b = normalized(to);
    if (a == Vector3(0) || b == Vector3(0)) return identity;
    float d = glm::dot(a, b);
    if (d > 0.999999f) return identity;
    if (d < -0.999999f) {
        // Opposite vectors have no unique axis, so a half turn about any perpendicular one will
        // do. If a lies along right the cross product vanishes, and up is used.
        Vector3 axis = glm::cross(right, a);
        if (glm::length(axis) < 1e-5f) axis = glm::cross(up, a);
        return glm::angleAxis(PI, normalized(axis));
    }
    return glm::normalize(glm::rotation(a, b));
}

Quaternion slerp(const Quaternion& a, const Quaternion& b, float t) { return glm::slerp(a, b, clamp01(t)); }

Quaternion nlerp(const Quaternion& a, const Quaternion& b, float t) {
    t = clamp01(t);
    // q and -q are the same rotation; flipping one blends along the shorter way.
    Quaternion bb = glm::dot(a, b) < 0 ? -b : b;
    Quaternion r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
    float len = glm::length(r);
    return len > 0 ? r / len : identity;
}

float angle(const Quaternion& a, const Quaternion& b) {
    float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
    // Differences under roughly 0.16 degrees read as exactly 0, which rotateTowards() uses to
    // finish on the target and avoid dividing by zero.
    return d > 0.999999f ? 0.0f : std::acos(std::min(d, 1.0f)) * 2.0f * Rad2Deg;
}

Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float a = angle(from, to);
    if (a == 0.0f) return to;
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / a));
}

Quaternion inverse(const Quaternion& q) { return glm::inverse(q); }

void rgbToHsv(const Color& c, float& h, float& s, float& v) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    v = mx;
    float d = mx - mn;
    s = mx > 0 ? d / mx : 0;
    // Greys and black have no hue; 0 is reported, and the divisions by d are skipped.
    if (d <= 0) {
        h = 0;
        return;
    }
    // Hue is counted in sixths of the circle from the largest channel. For (1, 0, 0.5) it is -0.5
    // + 6 = 5.5, or about 0.917 after the division.
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
    else if (mx == c.g) h = (c.b - c.r) / d + 2.0f;
    else h = (c.r - c.g) / d + 4.0f;
    h /= 6.0f;
}

Color hsvToRgb(float h, float s, float v) {
    h = h - std::floor(h);
    // i is the sector and f the position inside it. Hue 0.25 gives 1.5, so i = 1 and f = 0.5; at
    // full s and v that is (0.5, 1, 0).
    float i = std::floor(h * 6.0f);
    float f = h * 6.0f - i;
    float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    // A tiny negative hue can wrap to exactly 1, making i 6; the modulo returns it to sector 0.
    switch (static_cast<int>(i) % 6) {
        case 0: return {v, t, p, 1};
        case 1: return {q, v, p, 1};
        case 2: return {p, v, t, 1};
        case 3: return {p, q, v, 1};
        case 4: return {t, p, v, 1};
        default: return {v, p, q, 1};
    }
}

// Points on the plane satisfy dot(normal, p) + distance = 0. The distance reads the normalised
// member, so normal must be declared before it.
Plane::Plane(const Vector3& n, const Vector3& point) : normal(normalized(n)), distance(-glm::dot(normal, point)) {}

bool Plane::raycast(const Ray& ray, float& enter) const {
    float vdot = glm::dot(ray.direction, normal);
    float ndot = -glm::dot(ray.origin, normal) - distance;
    if (std::fabs(vdot) < 1e-7f) {
        enter = 0;
        return false;
    }
    // Measured in lengths of ray.direction. From height 5 straight down at unit length onto the
    // ground plane, -5 / -1 = 5. A plane behind the origin gives a negative enter and false.
    enter = ndot / vdot;
    return enter > 0;
}

void Bounds::setMinMax(const Vector3& mn, const Vector3& mx) {
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
}

void Bounds::encapsulate(const Vector3& p) { setMinMax(glm::min(min(), p), glm::max(max(), p)); }

// Adding two opposite corners is enough, since the box is axis-aligned.
void Bounds::encapsulate(const Bounds& b) {
    encapsulate(b.min());
    encapsulate(b.max());
}

bool Bounds::contains(const Vector3& p) const {
    Vector3 mn = min(), mx = max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

// Boxes overlap only if their ranges overlap on all three axes; touching faces count.
bool Bounds::intersects(const Bounds& b) const {
    Vector3 a0 = min(), a1 = max(), b0 = b.min(), b1 = b.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

}  // namespace engine::math
