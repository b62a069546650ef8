#pragma once

#include "Transform.h"

#include <optional>
#include <vector>

namespace plimsek::convert {

// Every circle, arc, ellipse and polyline bulge of a drawing, once placed in
// the world and seen from above: P(t) = center + cos(t) u + sin(t) v for t
// from `start` over `sweep` radians (negative: the other way round).
struct EllipticArc {
    Vec2 center;
    Vec2 u{1, 0};
    Vec2 v{0, 1};
    double start = 0;
    double sweep = 0;

    Vec2 at(double t) const;
};

// The counter-clockwise sweep from angle `start` to `end` where a whole turn
// is `turn` (360 for degrees, 2 pi for radians), as CAD programs read an arc:
// equal values are no arc, values a whole number of turns apart a full one.
double CounterClockwiseSweep(double start, double end, double turn);

// Chords enough that none strays more than `tolerance` from the arc.
int ArcSegments(const EllipticArc& arc, double tolerance);

// Appends the arc's points after its start point, its end point included: a
// caller that has the start (a polyline's previous vertex) keeps it exact.
void AppendArc(const EllipticArc& arc, double tolerance, std::vector<Vec2>& out);

// The arc that a polyline's bulge makes from `from` to `to` (the tangent of a
// quarter of its included angle; positive is counter-clockwise), as a circle
// of its own plane. None for a bulge of 0 or two equal points: a straight segment.
struct BulgeArc {
    Vec2 center;
    double radius = 0;
    double start = 0; // the angle of `from` seen from the centre
    double sweep = 0; // signed, as the bulge turns
};
std::optional<BulgeArc> ArcOfBulge(Vec2 from, Vec2 to, double bulge);

} // namespace plimsek::convert
