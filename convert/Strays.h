#pragma once

#include "Fit.h"
#include "Pieces.h"

#include <cstdint>
#include <span>
#include <vector>

namespace plimsek::convert {

// Pieces far from the rest that together are less than this share of the
// drawn length are strays: a point or a short line left far off by an old
// edit, which would set the fit and shrink the drawing to a speck.
inline constexpr double StrayShare = 0.01;

// A placed entity as its samples show it, in floats from a point of the
// drawing: a drawing of millions of lines keeps one of these a line while
// its strays are looked for, less than its pieces take after.
struct Sampled {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the box around the samples
    float length = 0;                     // of the path through them; 0 draws nothing
};

struct Strays {
    std::int64_t count = 0;
    Extent rest; // of the drawn entities that are no strays, in the samples' frame
};

// Marks in `stray` the entities that are strays: groups under StrayShare of
// the drawn length, all strays together, each farther from the rest, along x
// or y, than the rest's own larger side. Entities that draw nothing are none
// and take no part. Never more than such strays: a drawing of two views far
// apart keeps both, and one of the rest's size stays however far off it is.
Strays FindStrays(std::span<const Sampled> sampled, std::vector<bool>& stray);

// The extent of the pieces that draw something: a piece whose points are all
// one point draws nothing, and sets no fit.
Extent DrawnExtent(const Pieces& pieces);

} // namespace plimsek::convert
