#pragma once

#include <cstdint>

namespace plimsek {

// What the last successful load saw that the tables alone do not tell.
struct LoadSummary {
    std::int32_t polylinesRead = 0;   // SEQENDs after a VERTEX, whether kept or not
    std::int32_t polylinesKept = 0;   // those recorded in PolylineEnds
    std::int32_t verticesDropped = 0; // vertices that did not fit in SourcePoints
};

extern LoadSummary LastLoadSummary;

} // namespace plimsek
