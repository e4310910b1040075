// Small value types for the frames renderer: 3-vectors, 2-vectors and the few operations on them.
#pragma once

#include <algorithm>
#include <cmath>

namespace render {

struct Vec2 {
    double x = 0, y = 0;
};

// Serves for points, directions and colours alike; `Vec3{}` is all zeros, so it can start a sum or
// stand for black.
struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
inline double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(double s, Vec3 a) { return a * s; }
// Multiplies component by component, as when a light's colour tints a surface; `Dot` gives the
// scalar product.
inline Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { return a = a + b; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Operand order sets the sign: x cross y gives +z, y cross x gives -z.
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// `a` must not be zero: the division by its length would yield NaN components.
inline Vec3 Normalize(Vec3 a) { return a * (1.0 / Length(a)); }
// `n` must have unit length. For example, d = (1, -1, 0) and n = (0, 1, 0) give (1, 1, 0).
inline Vec3 Reflect(Vec3 d, Vec3 n) { return d - n * (2.0 * Dot(d, n)); }
inline Vec3 Mix(Vec3 a, Vec3 b, double t) { return a * (1.0 - t) + b * t; }
inline double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

/// A rotation in a plane, kept as its cosine and sine so that scenes rotate points cheaply.
struct Rotation2 {
    // The defaults are the identity. `Inverse` undoes `Apply` only while c * c + s * s is 1.
    double c = 1, s = 0;
    static Rotation2 FromRadians(double a) { return {std::cos(a), std::sin(a)}; }
    Vec2 Apply(Vec2 p) const { return {c * p.x - s * p.y, s * p.x + c * p.y}; }
    // Applies the transpose, so with c = 0, s = 1 it returns (0, 1) to (1, 0).
    Vec2 Inverse(Vec2 p) const { return {c * p.x + s * p.y, -s * p.x + c * p.y}; }
};

}  // namespace render
