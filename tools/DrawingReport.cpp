/*
 * Prints what the last load left in the shared drawing tables, either entry by entry or as a
 * summary with notes on what will not show well. Both printers only read those tables, so they
 * have to run after a load and before the next one replaces its result. The summary joins three
 * sources: the tables, the loader's own figures in LastLoadSummary, and the entity counts its
 * caller gathered during the same load. Where the drawing falls on the screen is worked out from
 * the draw order, not from the source points, so it covers just what is drawn.
 */
#include "DrawingReport.h"

#include "DrawOrder.h"
#include "EntityCounts.h"
#include "LoadSummary.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace plimsek {
namespace {

// Polylines of the drawing now held: PolylineEnds is zero past the last one.
int HeldPolylines() {
    // Ends of 0, 12, 40, 0 give 2. The size test comes first so that a full table, which has no
    // zero after its last end, is not read past its end.
    int n = 0;
    while (n + 1 < PolylineEndsSize && PolylineEnds[n + 1] != 0)
        ++n;
    return n;
}

// What the screen makes of the drawn points (the first 100 polylines), in the
// drawing's own units: a shorter screen side spans -100 to 100 of them. The
// screen is taken as 16:9 held landscape, the shape of most, so its longer
// side spans -177.8 to 177.8.
struct Placement {
    static constexpr double HalfHeight = 100;
    static constexpr double HalfWidth = HalfHeight * 16 / 9;
    // Under a tenth of the shorter side each way, a drawing is a speck.
    static constexpr double Speck = HalfHeight * 2 / 10;

    int points = 0; // drawn vertices, separators apart
    // Counts vertices, not lines: a vertex outside both ways counts once.
    int offScreen = 0;
    double width = 0;
    double height = 0;
};

// Walks the draw order up to its terminator and gathers the bounding box and the off-screen count
// in one pass. With no vertices, all the figures stay zero.
Placement DrawnPlacement() {
    Placement placement;
    double left = 0, right = 0, bottom = 0, top = 0;
    const std::int32_t terminator = DrawOrderTerminator();
    for (std::int32_t k = 0; k < terminator; ++k) {
        const Point3& p = DrawPoints[k];
        // A separator is no vertex, so its values must not stretch the box or add to the counts.
        if (IsSeparator(p)) continue;
        // The table holds a twentieth of each coordinate.
        const double x = double(p.x) * 20;
        const double y = double(p.y) * 20;
        // The first vertex sets all four bounds. Starting from zero instead would pull the origin
        // into the box: a drawing from x = 500 to 510 would measure 510 wide, not 10.
        if (placement.points++ == 0) {
            left = right = x;
            bottom = top = y;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
        // Written as "not inside" so that a NaN coordinate, which fails every comparison, counts
        // as off screen. The edge itself is inside: a stored y of 5 is 100 units and passes, 5.5
        // is 110 and does not.
        if (!(std::fabs(x) <= Placement::HalfWidth && std::fabs(y) <= Placement::HalfHeight))
            ++placement.offScreen;
    }
    placement.width = right - left;
    placement.height = top - bottom;
    return placement;
}

// What to do about a drawing that shows badly.
constexpr const char* Advice = "convert it with plimsek-convert";

} // namespace

// Unlike the summary, this goes on after an error and prints whatever the tables hold then.
void PrintTable(const char* argument, const std::string* error) {
    std::printf("file %s\n", argument);
    if (error) std::printf("error %s\n", error->c_str());
    std::printf("point-count %d\npolyline-ends", PointCount);
    const int n = HeldPolylines();
    // Starts at 1 because entry 0 is only the start of the first polyline, not an end.
    for (int i = 1; i <= n; ++i)
        std::printf(" %d", PolylineEnds[i]);
    std::printf("\n");
    const int terminator = DrawOrderTerminator();
    // Runs up to and including the terminator, so the output shows where the draw order stops, and
    // even an empty one prints a line.
    for (int k = 0; k <= terminator; ++k)
        std::printf("draw %d %.9g %.9g %.9g\n", k, double(DrawPoints[k].x), double(DrawPoints[k].y),
                    double(DrawPoints[k].z));
}

void PrintSummary(const char* argument, const std::string* error, const EntityCounts& counts) {
    std::printf("%s\n", argument);
    if (error) {
        std::printf("  not loaded: %s\n  (the display keeps the drawing it had)\n", error->c_str());
        // Stops here because the tables still hold the earlier drawing, whose figures would pass
        // for this file's.
        return;
    }
    const LoadSummary& summary = LastLoadSummary;
    // Long, medium and short, in that order.
    int classes[3] = {0, 0, 0};
    int drawn = 0;
    for (int i = 1; i <= 100 && i <= HeldPolylines(); ++i) {
        // Ends are running totals, so neighbours 12 and 40 give a length of 28, which counts as
        // medium.
        const int length = PolylineEnds[i] - PolylineEnds[i - 1];
        ++classes[length > 50 ? 0 : length > 10 ? 1 : 2];
        ++drawn;
    }
    std::printf("  polylines: %lld read, %d drawn\n", static_cast<long long>(summary.polylinesRead),
                drawn);
    std::printf("  entries: %d of %d used\n", PointCount, SourcePointsSize - 1);
    std::printf("  long (50 vertices or more): %d, medium (10 to 49): %d, short (fewer): %d\n",
                classes[0], classes[1], classes[2]);

    if (summary.polylinesRead > 100)
        std::printf("  note: polylines after the 100th are not drawn\n");
    if (summary.verticesDropped > 0)
        std::printf("  note: %lld vertices do not fit in the point table and are left out\n",
                    static_cast<long long>(summary.verticesDropped));
    // Silent once 100 polylines were kept, since those missing would not have been drawn anyway.
    // With 120 read and 80 kept it reports 40; with 150 read and 110 kept only the note on the
    // 100th appears.
    if (summary.polylinesKept < summary.polylinesRead && summary.polylinesKept < 100)
        std::printf("  note: %lld polylines do not fit in the point table and are left out\n",
                    static_cast<long long>(summary.polylinesRead - summary.polylinesKept));
    if (summary.endsInsidePolyline)
        std::printf("  note: the file ends inside a polyline (no SEQEND), which is not drawn\n");

    const Placement placement = DrawnPlacement();
    if (placement.offScreen > 0)
        std::printf("  note: %d of %d points fall off a 16:9 landscape screen, more than %.1f "
                    "units left or right of the origin or %.0f above or below it: %s\n",
                    placement.offScreen, placement.points, Placement::HalfWidth,
                    Placement::HalfHeight, Advice);
    if (placement.points > 0 && placement.width < Placement::Speck &&
        placement.height < Placement::Speck)
        std::printf("  note: the drawing is a speck, %.3g by %.3g units, under a tenth of the "
                    "screen's shorter side (%.0f units): %s\n",
                    placement.width, placement.height, Placement::HalfHeight * 2, Advice);

    if (const std::int64_t lightweight = counts.count("LWPOLYLINE"); lightweight > 0)
        std::printf("  note: %lld LWPOLYLINE %s not shown: %s\n",
                    static_cast<long long>(lightweight),
                    lightweight == 1 ? "entity is" : "entities are", Advice);
    std::string others;
    for (const EntityCounts::Kind& kind : counts.kinds()) {
        // POLYLINE is the kind that is shown, and LWPOLYLINE has had its own note above.
        if (kind.name == "POLYLINE" || kind.name == "LWPOLYLINE") continue;
        // Builds a list such as "3 LINE, 1 ARC"; the comma goes before each kind but the first.
        others += (others.empty() ? "" : ", ") + std::to_string(kind.count) + " ";
        others += kind.name;
    }
    if (!others.empty())
        std::printf("  note: only polylines are shown; not shown: %s: %s\n", others.c_str(),
                    Advice);
    // When this appears, the entity counts in the notes above cover only the part of the file
    // before that point.
    if (!counts.complete())
        std::printf("  note: the entity count stops at a group code that is not a number\n");
    if (PointCount == 0)
        std::printf("  note: the drawing has no polyline vertices: nothing is drawn\n");
}

} // namespace plimsek
