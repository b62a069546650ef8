#pragma once

#include "Transform.h"

#include <optional>
#include <span>
#include <vector>

namespace plimsek::convert {

// A rational B-spline seen from above: control points, one weight each, and
// a knot vector of control count + degree + 1 non-decreasing values. Its
// curve runs over the knots from index `degree` to index `control count`.
struct NurbsView {
    int degree = 3;
    std::span<const Vec2> control;
    std::span<const double> knots;
    std::span<const double> weights; // empty: all 1
};

// Splines of a higher degree are no curves any writer makes.
inline constexpr int MostSplineDegree = 15;

// Whether the spline is one this code can evaluate: a degree from 1 to
// MostSplineDegree, enough control points, knots as described, a domain that
// is not a single value, finite numbers, and positive weights (or none).
bool IsEvaluable(const NurbsView& spline);

// The knots a spline should have but its file left out or gave wrongly: a
// clamped uniform vector, the curve from the first control point to the last.
void ClampedUniformKnots(int degree, std::size_t controlCount, std::vector<double>& knots);

Vec2 SplinePoint(const NurbsView& spline, double u);

// The domain's start, end and inner knots, and points between them: points of
// the curve, for a first look at how large the drawing is.
void AddSplineSamples(const NurbsView& spline, std::vector<Vec2>& out);

// Appends the curve's points from its start to its end, so that no chord
// strays more than `tolerance` from it (checked at each chord's middle).
void AppendSpline(const NurbsView& spline, double tolerance, std::vector<Vec2>& out);

// The cubic spline through `fit` points the way CAD programs make one of a
// SPLINE that has only fit points: chord-length parameters, inner knots at
// those parameters, and the end tangents given or else estimated from the
// points nearby. Gives control points and knots, or nothing when the points
// make no curve (fewer than two distinct points).
struct FitSpline {
    std::vector<Vec3> control;
    std::vector<double> knots;
};
std::optional<FitSpline> InterpolateFitPoints(std::span<const Vec3> fit,
                                              std::optional<Vec3> startTangent,
                                              std::optional<Vec3> endTangent);

} // namespace plimsek::convert
