#pragma once

#include "Pieces.h"

#include <cstdint>
#include <span>
#include <vector>

namespace plimsek::convert {

// The display keeps 5,000 table entries: each vertex, and one separator (or
// break) after each stroke; and it draws the first 100 polylines.
inline constexpr std::int64_t TableEntries = 5000;
inline constexpr std::int64_t DrawnPolylines = 100;
// Simplifying further than this share of the drawing's larger side spoils
// the shapes; past it, the smallest strokes are left out instead.
inline constexpr double MostSimplification = 0.005;

struct Budgeted {
    GridPolylines strokes; // what is kept, in the order given
    double tolerance = 0;  // of the simplification, in grid steps
    // Whether points were left out: at a tolerance of 0, only points that lie
    // on the chord of their neighbours, which changes nothing that shows.
    bool simplified = false;
    std::int64_t dropped = 0;
    std::vector<bool> kept; // of each stroke given, whether it is among `strokes`
};

// Makes the strokes fit `entries`: as they are when they do; else simplified
// by Douglas-Peucker with the smallest tolerance that fits; and when even the
// largest tolerance allowed does not fit, without the smallest strokes.
Budgeted FitBudget(const GridPolylines& strokes, std::int64_t entries = TableEntries);

// A stroke's size: the larger side of its box, in grid steps.
double StrokeSize(std::span<const GridPoint> stroke);

// How much each point of a stroke matters: the Douglas-Peucker tolerance
// below which it is kept (infinity for the ends, and for the point farthest
// from the start of a closed stroke, which keeps it a figure).
void Importance(std::span<const GridPoint> stroke, std::vector<double>& out);

} // namespace plimsek::convert
