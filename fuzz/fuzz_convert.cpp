// libFuzzer entry: any bytes as a drawing to convert. Whatever the converter
// makes of them must be a drawing the display reads within its tables: at most
// 5,000 entries and 100 polylines, every vertex within -95...95, and every
// vertex written read as one (none at (0, 0), where the display breaks lines).

#include "BlockWalk.h"
#include "Convert.h"
#include "DrawingInput.h"
#include "IoError.h"
#include "Layouts.h"
#include "LoadDrawingFrom.h"
#include "LoadSummary.h"
#include "MakeDrawing.h"
#include "Tables.h"
#include "TextReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

using namespace plimsek;
using namespace plimsek::convert;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckReadBack(const std::string& text, const ConvertReport& report) {
    MemorySource source(text);
    LoadDrawingFrom(source);
    Check(PointCount <= 5000);
    Check(LastLoadSummary.verticesDropped == 0);
    Check(LastLoadSummary.polylinesRead == report.polylines && report.polylines <= 100);
    std::int64_t real = 0;
    for (int k = 0; k < PointCount; ++k) {
        const Point3 p = SourcePoints[k];
        if (IsSeparator(p)) continue;
        ++real;
        Check(std::fabs(p.x) <= 95.0f / 20 && std::fabs(p.y) <= 95.0f / 20);
    }
    Check(real == report.points);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DrawingData drawing;
    // Inputs of an odd length are converted with their text lettered, so
    // that both the lettering and the counting of text left out are fuzzed.
    drawing.readText = size % 2 == 1;
    ConvertReport report;
    std::string text;
    try {
        MemorySource source(bytes);
        ReadDrawingInput(
            source, "fuzz",
            [&](std::uint64_t offset) {
                MemorySource again(bytes);
                return LineAt(again, offset);
            },
            drawing);
        TakeLayout(drawing, {});
        // Far smaller limits than a user gets: an input whose blocks repeat
        // beyond them is cut the same way, in a moment.
        text = MakeDrawing(std::move(drawing), report, Limits{20'000, 200'000, 80'000, 800'000});
    } catch (const ConvertError&) {
        return 0;
    } catch (const IoError&) {
        std::abort(); // memory cannot fail to be read
    }
    CheckReadBack(text, report);
    return 0;
}
