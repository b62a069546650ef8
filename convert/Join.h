#pragma once

#include "Fit.h"
#include "Pieces.h"

#include <cstdint>

namespace plimsek::convert {

// Ends meet within this share of the size of the pieces they join, a typical
// one, as well as within the share of the drawing that makes the tolerance:
// else a part of small pieces far from another (a detail and a stray line
// far away) would have every end in it meet every other.
inline constexpr double JoinPieceShare = 0.5;

// `tolerance`, or JoinPieceShare of the median size (the larger side of the
// box) of the pieces of some size, if that is less.
double JoinTolerance(const Pieces& pieces, double tolerance);

// Joins pieces whose ends meet, within `tolerance`, into strokes: each stroke
// starts with a piece in the order given and grows at both ends, taking at a
// fork the piece that goes on most nearly straight, so that an outline drawn
// as many lines becomes one stroke. A piece may be turned round; where two
// meet, the first one's end point stays. Pieces of a single point are left out.
Pieces JoinPieces(const Pieces& pieces, double tolerance);

// ToGrid(JoinPieces(pieces, tolerance), fit, empty) without holding the
// strokes in the drawing's units between the two; `strokes` counts them.
GridPolylines JoinToGrid(const Pieces& pieces, double tolerance, const Fit& fit,
                         std::int64_t& strokes, std::int64_t& empty);

} // namespace plimsek::convert
