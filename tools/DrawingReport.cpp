#include "DrawingReport.h"

#include "DrawOrder.h"
#include "EntityCounts.h"
#include "LoadSummary.h"
#include "Tables.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace plimsek {
namespace {

// Polylines of the drawing now held: PolylineEnds is zero past the last one.
int HeldPolylines() {
    int n = 0;
    while (n + 1 < PolylineEndsSize && PolylineEnds[n + 1] != 0)
        ++n;
    return n;
}

} // namespace

void PrintTable(const char* argument, const std::string* error) {
    std::printf("file %s\n", argument);
    if (error) std::printf("error %s\n", error->c_str());
    std::printf("point-count %d\npolyline-ends", PointCount);
    const int n = HeldPolylines();
    for (int i = 1; i <= n; ++i)
        std::printf(" %d", PolylineEnds[i]);
    std::printf("\n");
    const int terminator = DrawOrderTerminator();
    for (int k = 0; k <= terminator; ++k)
        std::printf("draw %d %.9g %.9g %.9g\n", k, double(DrawPoints[k].x), double(DrawPoints[k].y),
                    double(DrawPoints[k].z));
}

void PrintSummary(const char* argument, const std::string* error, const EntityCounts& counts) {
    std::printf("%s\n", argument);
    if (error) {
        std::printf("  not loaded: %s\n  (the display keeps the drawing it had)\n", error->c_str());
        return;
    }
    const LoadSummary& summary = LastLoadSummary;
    int classes[3] = {0, 0, 0};
    int drawn = 0;
    for (int i = 1; i <= 100 && i <= HeldPolylines(); ++i) {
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
    if (summary.polylinesKept < summary.polylinesRead && summary.polylinesKept < 100)
        std::printf("  note: %lld polylines do not fit in the point table and are left out\n",
                    static_cast<long long>(summary.polylinesRead - summary.polylinesKept));
    if (summary.endsInsidePolyline)
        std::printf("  note: the file ends inside a polyline (no SEQEND), which is not drawn\n");

    if (const std::int64_t lightweight = counts.count("LWPOLYLINE"); lightweight > 0)
        std::printf("  note: %lld LWPOLYLINE %s not shown: save the drawing as DXF R12\n",
                    static_cast<long long>(lightweight),
                    lightweight == 1 ? "entity is" : "entities are");
    std::string others;
    for (const EntityCounts::Kind& kind : counts.kinds()) {
        if (kind.name == "POLYLINE" || kind.name == "LWPOLYLINE") continue;
        others += (others.empty() ? "" : ", ") + std::to_string(kind.count) + " ";
        others += kind.name;
    }
    if (!others.empty())
        std::printf("  note: only polylines are shown; not shown: %s\n", others.c_str());
    if (!counts.complete())
        std::printf("  note: the entity count stops at a group code that is not a number\n");
    if (PointCount == 0)
        std::printf("  note: the drawing has no polyline vertices: nothing is drawn\n");
}

} // namespace plimsek
