#pragma once

#include "BlockWalk.h"
#include "ConvertError.h"
#include "ConvertReport.h"
#include "DrawingData.h"

#include <string>

namespace plimsek::convert {

// Ends of pieces this close, as a share of the drawing's larger side, meet:
// a gap far below a pixel on any screen.
inline constexpr double JoinShare = 1e-4;

// Everything between reading and writing a file: flattens the model space,
// joins the pieces into strokes, fits them to the screen, makes them fit the
// display's tables and arranges them for its draw order. Gives the text of
// the DXF file to write and fills `report`. Throws ConvertError when nothing
// can be drawn ("nothing to draw: 12 TEXT, 3 HATCH"). The drawing is given
// back as it is flattened.
std::string MakeDrawing(DrawingData data, ConvertReport& report, const Limits& limits = {});

} // namespace plimsek::convert
