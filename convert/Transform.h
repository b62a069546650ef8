#pragma once

#include <cmath>

namespace plimsek::convert {

struct Vec2 {
    double x = 0;
    double y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(double s, Vec2 a) {
    return {s * a.x, s * a.y};
}
inline double Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline double Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
inline double Length(Vec2 a) {
    return std::hypot(a.x, a.y);
}
inline bool operator==(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y;
}

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(double s, Vec3 a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
inline Vec2 Xy(Vec3 a) {
    return {a.x, a.y};
}

// An affine map of space, p -> p.x * ux + p.y * uy + p.z * uz + origin: what
// carries a block's entities to where an INSERT puts them, and an object
// coordinate system to the world. Only x and y of the result are drawn.
struct Transform {
    Vec3 ux{1, 0, 0};
    Vec3 uy{0, 1, 0};
    Vec3 uz{0, 0, 1};
    Vec3 origin{};

    Vec3 point(Vec3 p) const { return p.x * ux + p.y * uy + p.z * uz + origin; }
    Vec3 vector(Vec3 v) const { return v.x * ux + v.y * uy + v.z * uz; }
    // This map after `inner`: (a * b)(p) == a(b(p)).
    Transform operator*(const Transform& inner) const {
        return {vector(inner.ux), vector(inner.uy), vector(inner.uz), point(inner.origin)};
    }
};

// The object coordinate system of a 2D entity whose extrusion direction is
// `normal`, by the arbitrary-axis rule: its x axis is the world's Y (or Z, when
// the normal is near the world's Z axis) crossed with the normal. A zero
// normal, which no writer means, is taken as the world's Z.
Transform ObjectCoordinates(Vec3 normal);

// The largest factor by which the 2x2 map with columns u and v stretches a
// vector: the larger semi-axis of the ellipse it makes of a unit circle.
double LargestStretch(Vec2 u, Vec2 v);

} // namespace plimsek::convert
