// libFuzzer entry: any bytes as a drawing file. The first byte picks how many
// bytes each read hands over, so line ends and words split across refills get
// fuzzed too. After every load, successful or not, the tables must hold
// together: counts in range, ends ascending, the draw order terminated. The
// load that counts entities for plimsek-inspect's summary then reads the same
// bytes and must leave exactly the same tables.

#include "DrawOrder.h"
#include "EntityCounts.h"
#include "IoError.h"
#include "LoadDrawingFrom.h"
#include "LoadSummary.h"
#include "Tables.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace plimsek;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckTables() {
    Check(PointCount >= 0 && PointCount < SourcePointsSize);
    Check(PolylineEnds[0] == 0);
    int held = 0;
    while (held + 1 < PolylineEndsSize && PolylineEnds[held + 1] != 0) {
        Check(PolylineEnds[held + 1] > PolylineEnds[held]);
        Check(PolylineEnds[held + 1] <= PointCount);
        Check(IsSeparator(SourcePoints[PolylineEnds[held + 1] - 1]));
        ++held;
    }
    for (int i = held + 1; i < PolylineEndsSize; ++i)
        Check(PolylineEnds[i] == 0);
    const std::int32_t terminator = DrawOrderTerminator();
    Check(terminator >= 0 && terminator <= PointCount && terminator < DrawPointsSize);
    Check(IsSeparator(DrawPoints[terminator]));
}

struct Tables {
    Point3 source[SourcePointsSize];
    Point3 draw[DrawPointsSize];
    std::int32_t ends[PolylineEndsSize];
    std::int32_t count;
    LoadSummary summary;
};

void Take(Tables& t) {
    std::memcpy(t.source, SourcePoints, sizeof SourcePoints);
    std::memcpy(t.draw, DrawPoints, sizeof DrawPoints);
    std::memcpy(t.ends, PolylineEnds, sizeof PolylineEnds);
    t.count = PointCount;
    t.summary = LastLoadSummary;
}

bool Same(const Tables& a, const Tables& b) {
    return std::memcmp(a.source, b.source, sizeof a.source) == 0 &&
           std::memcmp(a.draw, b.draw, sizeof a.draw) == 0 &&
           std::memcmp(a.ends, b.ends, sizeof a.ends) == 0 && a.count == b.count &&
           a.summary.polylinesRead == b.summary.polylinesRead &&
           a.summary.polylinesKept == b.summary.polylinesKept &&
           a.summary.verticesDropped == b.summary.verticesDropped &&
           a.summary.endsInsidePolyline == b.summary.endsInsidePolyline;
}

// Both loads from the same tables, so a failed one leaves the same behind too.
Tables Plain;
Tables Counting;
EntityCounts Counts;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = data[0] < 128 ? data[0] + 1 : TextReader::BufferSize;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    MemorySource source(bytes, chunk);
    bool loaded = true;
    try {
        LoadDrawingFrom(source);
    } catch (const IoError&) {
        loaded = false;
    }
    CheckTables();
    Take(Plain);

    MemorySource again(bytes, chunk);
    Counts = EntityCounts{};
    try {
        LoadDrawingFrom(again, Counts);
        Check(loaded);
    } catch (const IoError&) {
        Check(!loaded);
    }
    Take(Counting);
    Check(Same(Plain, Counting));
    return 0;
}
