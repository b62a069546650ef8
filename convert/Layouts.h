#pragma once

#include "DrawingData.h"

#include <string>

namespace plimsek::convert {

// Makes a layout's paper space the drawing to convert, in place of the model
// space: the one named `wanted` (by its layout name or its block's, whatever
// the letters' case), or, when `wanted` is empty and the model space has
// nothing to draw, the layout with the most to draw. Gives the name of the
// layout taken, or an empty one when the model space stays (as it does when
// `wanted` names the model space's own layout, "Model"). Throws
// ConvertError for a `wanted` that names no layout, listing those there are.
std::string TakeLayout(DrawingData& data, const std::string& wanted);

} // namespace plimsek::convert
