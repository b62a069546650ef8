#include "Arcs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plimsek::convert {

namespace {

// No drawing needs more chords for one arc; the bound keeps a hostile file's
// tolerance from asking for millions.
constexpr int MostSegments = 4096;

double Normalized(double angle, double turn) {
    const double a = std::fmod(angle, turn);
    return a < 0 ? a + turn : a;
}

} // namespace

Vec2 EllipticArc::at(double t) const {
    return center + std::cos(t) * u + std::sin(t) * v;
}

double CounterClockwiseSweep(double start, double end, double turn) {
    const double same = 1e-12 * turn;
    if (std::fabs(start - end) <= same) return 0;
    const double s = Normalized(start, turn);
    double e = Normalized(end, turn);
    const double gap = std::fabs(s - e);
    if (gap <= same || std::fabs(gap - turn) <= same) return turn;
    if (e < s) e += turn;
    return e - s;
}

int ArcSegments(const EllipticArc& arc, double tolerance) {
    // The arc is an affine image of a unit circle's arc, so a chord's error is
    // at most the map's largest stretch times the circle's sagitta 1 - cos(step / 2).
    const double stretch = LargestStretch(arc.u, arc.v);
    const double sweep = std::fabs(arc.sweep);
    // At most a quarter turn a chord, so that a circle stays a closed figure.
    double step = std::numbers::pi / 2;
    if (tolerance < stretch) step = std::min(step, 2 * std::acos(1 - tolerance / stretch));
    if (!(step > 0)) return MostSegments;
    const double segments = std::ceil(sweep / step);
    return static_cast<int>(std::clamp(segments, 1.0, double{MostSegments}));
}

void AppendArc(const EllipticArc& arc, double tolerance, std::vector<Vec2>& out) {
    const int n = ArcSegments(arc, tolerance);
    for (int i = 1; i <= n; ++i)
        out.push_back(arc.at(arc.start + arc.sweep * i / n));
}

std::optional<BulgeArc> ArcOfBulge(Vec2 from, Vec2 to, double bulge) {
    if (bulge == 0 || !std::isfinite(bulge) || from == to) return std::nullopt;
    const Vec2 chord = to - from;
    const double d = Length(chord);
    const Vec2 middle = from + 0.5 * chord;
    const Vec2 left{-chord.y / d, chord.x / d};
    // The centre is off the chord's middle, to its left for a counter-clockwise
    // arc of less than half a turn, by d/2 times the cotangent of half the angle.
    const double offset = d / 2 * (1 - bulge * bulge) / (2 * bulge);
    BulgeArc arc;
    arc.center = middle + offset * left;
    arc.radius = Length(from - arc.center);
    arc.start = std::atan2(from.y - arc.center.y, from.x - arc.center.x);
    arc.sweep = 4 * std::atan(bulge);
    return arc;
}

} // namespace plimsek::convert
