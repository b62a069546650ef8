#pragma once

#include <cstdint>

namespace plimsek {

// What the last successful load saw that the tables alone do not tell.
// The counts are 64-bit: a file can hold more polylines and vertices than a
// 32-bit count can number.
struct LoadSummary {
    std::int64_t polylinesRead = 0;   // SEQENDs after a VERTEX, whether kept or not
    std::int32_t polylinesKept = 0;   // those recorded in PolylineEnds
    std::int64_t verticesDropped = 0; // vertices that did not fit in SourcePoints
    bool endsInsidePolyline = false;  // vertices read after the last SEQEND
};

extern LoadSummary LastLoadSummary;

} // namespace plimsek
