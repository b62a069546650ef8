#pragma once

#include "Pieces.h"

#include <cstdint>
#include <vector>

namespace plimsek::convert {

// The display draws polylines of 50 vertices or more first, then those of
// 10 to 49, then the rest, each group in file order. Arranges strokes into
// the polylines to write so that it draws those that carry the picture
// first: the larger a stroke (its box and its length) the earlier, and those
// that `secondary` marks (centre and hidden lines, by stroke) after all others.
// - up to 100 strokes: one polyline each, in that order; a stroke of the
//   outline (a quarter of the drawing's larger side or more, and at least
//   half the size of the largest) that is in a later group than a stroke
//   after it is given points along its own edges, from what is left of
//   `entries`, so that it is drawn before it; a secondary stroke never is;
// - more: consecutive strokes packed into polylines of at least 50 vertices,
//   separated by a vertex at (0, 0), where the display breaks the line; their
//   number is counted in `breaks`.
GridPolylines ArrangeForDisplay(const GridPolylines& strokes, std::int64_t entries,
                                std::int64_t& breaks, const std::vector<bool>& secondary = {});

// The display's group of a polyline of `vertices` vertices: 2 long, 1 medium, 0 short.
int DrawGroup(std::size_t vertices);

} // namespace plimsek::convert
