#pragma once

#include "Pieces.h"

#include <string>

namespace plimsek::convert {

// The drawing as an R12 (AC1009) DXF text: where a polyline holds several
// strokes, first the comment BreaksMarker; a HEADER with $ACADVER, $EXTMIN
// and $EXTMAX, the tables of one layer "0" and its line type, and one
// POLYLINE / VERTEX / SEQEND sequence per polyline, every line ended by CR LF.
// Coordinates are written exactly as their grid steps, with four decimals.
std::string WriteR12(const GridPolylines& polylines);

} // namespace plimsek::convert
