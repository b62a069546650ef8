#pragma once

#include "GrayPicture.h"

namespace plimsek {

// The finished screen of the drawing now in the tables, framed to the
// drawing: every stroke of the draw order, white on black, its larger side
// `size` pixels and the drawing's proportions kept. An empty picture when
// nothing would be drawn. Throws std::bad_alloc.
GrayPicture DrawThumbnail(int size);

// How wide its strokes are for a picture of `pixelsPerUnit` (table units):
// as wide beside the drawing as the screen's three pixels on a screen 1080
// pixels high, never under one pixel, so that small pictures keep their
// lines, and never over three, so that a speck blown up stays a line drawing.
double StrokeWidth(double pixelsPerUnit);

} // namespace plimsek
