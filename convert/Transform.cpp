#include "Transform.h"

#include <algorithm>

namespace plimsek::convert {

namespace {

Vec3 Normalized(Vec3 v) {
    const double length = Length(v);
    return length > 0 ? (1 / length) * v : v;
}

} // namespace

Transform ObjectCoordinates(Vec3 normal) {
    // Nearly every entity and reference lies in the world's own plane.
    if (normal.x == 0 && normal.y == 0 && normal.z > 0) return Transform{};
    const Vec3 n = Normalized(normal);
    if (!(Length(n) > 0) || (n.x == 0 && n.y == 0 && n.z > 0)) return Transform{};
    // The rule's own threshold: within 1/64 of the Z axis, derive from world Y.
    constexpr double Near = 1.0 / 64;
    const Vec3 world =
        std::fabs(n.x) < Near && std::fabs(n.y) < Near ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    const Vec3 ax = Normalized(Cross(world, n));
    const Vec3 ay = Normalized(Cross(n, ax));
    return {ax, ay, n, {}};
}

double LargestStretch(Vec2 u, Vec2 v) {
    // For u = (3, 0) and v = (0, 2): sum 13, det 6, root 5, result 3.
    const double sum = Dot(u, u) + Dot(v, v);
    const double det = Cross(u, v);
    // Rounding can take the difference below zero when both semi-axes are equal; sqrt would then
    // give NaN.
    const double root = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
    return std::sqrt((sum + root) / 2);
}

} // namespace plimsek::convert
