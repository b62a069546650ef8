#pragma once

#include <cstdint>

namespace plimsek {

// Copies polylines 1..100 of SourcePoints into DrawPoints: long ones first,
// then medium, then short, each group in file order.
void BuildDrawOrder();

// The index of DrawPoints' terminator, as BuildDrawOrder places it for the
// current PolylineEnds.
std::int32_t DrawOrderTerminator();

} // namespace plimsek
