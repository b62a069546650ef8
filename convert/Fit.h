#pragma once

#include "Pieces.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace plimsek::convert {

// The display fills the shorter side of the screen with -100...100; the
// drawing is fitted into -95...95 so that a margin stays.
inline constexpr double FitHalfSide = 95;
// Written coordinates are whole ten-thousandths: a tiny share of a pixel on
// any screen, and four decimals in the file.
inline constexpr int GridSteps = 10000;

struct Extent {
    Vec2 min;
    Vec2 max;
    bool empty = true;

    void add(Vec2 p) {
        if (empty) {
            min = max = p;
            empty = false;
            return;
        }
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    double width() const { return empty ? 0 : max.x - min.x; }
    double height() const { return empty ? 0 : max.y - min.y; }
    double largerSide() const;
};

Extent ExtentOf(std::span<const Vec2> points);

// From drawing units to display units: the extent's centre to the origin,
// its larger side to 190 units.
struct Fit {
    Vec2 center;
    double scale = 0;
    Vec2 operator()(Vec2 p) const { return scale * (p - center); }
};
Fit FitInto(const Extent& extent);

// The strokes fitted and rounded to the grid. A point that would land on
// (0, 0), which the display takes for the end of a line, is moved one step
// aside; equal points in a row become one; a stroke left with a single point
// draws nothing and is left out, counted in `empty`.
GridPolylines ToGrid(const Pieces& strokes, const Fit& fit, std::int64_t& empty);

// ToGrid a point at a time, for strokes that are made as they are put on the grid.
class GridStrokes {
public:
    GridStrokes(const Fit& fit, GridPolylines& out, std::int64_t& empty)
        : fit_(fit), out_(out), empty_(empty), start_(out.points.size()) {}
    void add(Vec2 p);
    // Ends the stroke whose points were added since the last one.
    void close();

private:
    const Fit& fit_;
    GridPolylines& out_;
    std::int64_t& empty_;
    std::size_t start_;
};

} // namespace plimsek::convert
