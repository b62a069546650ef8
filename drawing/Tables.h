#pragma once

#include "Point3.h"

#include <cstdint>

namespace plimsek {

// The drawing lives in fixed, program-wide tables so that drawing a frame and
// advancing the animation never allocate.
inline constexpr int SourcePointsSize = 5001;
inline constexpr int PolylineEndsSize = 501;
inline constexpr int DrawPointsSize = 5001;

// Points of the last successful load in file order, a separator after each polyline.
extern Point3 SourcePoints[SourcePointsSize];
// Entries of SourcePoints filled by the last successful load, separators included.
extern std::int32_t PointCount;
// PolylineEnds[i] is PointCount just after polyline i's separator; entry 0 stays 0.
extern std::int32_t PolylineEnds[PolylineEndsSize];
// The polylines in draw order (long, medium, short), ended by one more separator.
extern Point3 DrawPoints[DrawPointsSize];
// Changes whenever DrawPoints is rewritten, so that a picture kept from
// earlier frames knows when it no longer shows the table.
extern std::uint32_t DrawPointsVersion;

} // namespace plimsek
