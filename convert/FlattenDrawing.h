#pragma once

#include "BlockWalk.h"
#include "ConvertReport.h"
#include "DrawingData.h"
#include "Fit.h"
#include "Pieces.h"

namespace plimsek::convert {

// Curves are flattened to this share of the drawing's larger side: under
// 0.05 %, with room to spare for a first look at the size that can only be
// smaller than the drawing is.
inline constexpr double FlatteningShare = 0.0004;

struct FlatDrawing {
    Pieces pieces; // in the drawing's own units, in the order of the walk
    // The same of centre, hidden and like lines, kept apart so that they are
    // neither joined to the outline nor drawn before it.
    Pieces secondary;
    Extent extent;        // of the pieces of both kinds that draw something
    ConvertReport report; // what was read and left out, the pieces and the extent
    double tolerance = 0; // of the flattening
};

// Walks the model space twice: once for points on every entity, whose extent
// sets the flattening's tolerance and shows the strays (FindStrays), once to
// flatten each entity but the strays into a piece, giving the model space
// back page by page. Beyond `limits` the drawing is
// cut (the picture has long been as good as 5,000 entries can make it), and
// the report says how much. `withStrays` keeps the strays' pieces too (their
// flattening and the fit's tolerance are the rest's), for comparing the
// reading with another reader's.
FlatDrawing FlattenDrawing(DrawingData data, const Limits& limits = {}, bool withStrays = false);

} // namespace plimsek::convert
