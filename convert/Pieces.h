#pragma once

#include "Transform.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <vector>

namespace plimsek::convert {

// Polylines one after another in one array of points: the flattened pieces
// of a drawing, the strokes joined from them, the polylines written.
template <class Point> struct Polylines {
    std::vector<Point> points;
    // One past each polyline's last point, in four bytes: a drawing of lines
    // keeps millions of two-point pieces, and no memory 4 billion points.
    std::vector<std::uint32_t> ends;

    std::size_t size() const { return ends.size(); }
    std::size_t begin(std::size_t i) const { return i == 0 ? 0 : ends[i - 1]; }
    std::span<const Point> operator[](std::size_t i) const {
        return {points.data() + begin(i), ends[i] - begin(i)};
    }
    // Ends the polyline of the points added since the last one, if there are any.
    void close() {
        if (points.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
        if (points.size() > (ends.empty() ? 0 : ends.back()))
            ends.push_back(static_cast<std::uint32_t>(points.size()));
    }
    // Takes back the points added since the last polyline ended.
    void discardOpen() { points.resize(ends.empty() ? 0 : ends.back()); }
};

// In the drawing's own units.
using Pieces = Polylines<Vec2>;

// A point as written: whole steps of a ten-thousandth of a display unit.
struct GridPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const GridPoint&) const = default;
};
using GridPolylines = Polylines<GridPoint>;

} // namespace plimsek::convert
