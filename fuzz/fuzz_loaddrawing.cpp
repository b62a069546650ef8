// libFuzzer entry: any bytes as a drawing file. The first byte picks how many
// bytes each read hands over, so line ends and words split across refills get
// fuzzed too. After every load, successful or not, the tables must hold
// together: counts in range, ends ascending, the draw order terminated.

#include "DrawOrder.h"
#include "IoError.h"
#include "LoadDrawingFrom.h"
#include "Tables.h"

#include <cstdint>
#include <cstdlib>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = data[0] < 128 ? data[0] + 1 : TextReader::BufferSize;
    MemorySource source({reinterpret_cast<const char*>(data + 1), size - 1}, chunk);
    try {
        LoadDrawingFrom(source);
    } catch (const IoError&) {
    }
    CheckTables();
    return 0;
}
