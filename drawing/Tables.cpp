/*
 * Defines the program-wide drawing tables in static storage, zero before any load.
 */
#include "Tables.h"

namespace plimsek {

Point3 SourcePoints[SourcePointsSize];
std::int32_t PointCount = 0;
std::int32_t PolylineEnds[PolylineEndsSize];
Point3 DrawPoints[DrawPointsSize];
std::uint32_t DrawPointsVersion = 0;

} // namespace plimsek
