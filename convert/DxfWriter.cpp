/*
 * Builds the DXF text in memory as a run of code and value pairs, appended by methods that return
 * the object so that pairs chain. The extents are computed in a first pass, since the header holds
 * them ahead of the vertices they cover. Coordinates are put together from whole numbers, so no
 * floating-point rounding enters.
 */
#include "DxfWriter.h"

#include "DrawingData.h"
#include "Fit.h"

#include <algorithm>
#include <cstdlib>

namespace plimsek::convert {

namespace {

class Text {
public:
    // A group: its code right-aligned in three places, as CAD programs write it.
    Text& pair(int code, std::string_view value) {
        char field[8];
        int n = 0;
        const std::string digits = std::to_string(code);
        // Code 0 becomes two blanks and "0", 10 one blank and "10"; a code of three digits gets
        // none.
        for (std::size_t pad = digits.size(); pad < 3; ++pad)
            field[n++] = ' ';
        text_.append(field, n).append(digits).append("\r\n").append(value).append("\r\n");
        return *this;
    }
    Text& coordinate(int code, std::int32_t steps) {
        std::string value;
        if (steps == 0) {
            value = "0.0";
        } else {
            // Widened to 64 bits first, as the lowest 32-bit value has no positive counterpart in
            // 32 bits.
            const std::int64_t magnitude = std::llabs(std::int64_t{steps});
            std::string fraction = std::to_string(magnitude % GridSteps);
            // A remainder of 25 must read "0025", as ".25" would be another number. The sign comes
            // from `steps`, so a value between -1 and 0 keeps it although its whole part is 0.
            fraction.insert(0, 4 - fraction.size(), '0');
            value = (steps < 0 ? "-" : "") + std::to_string(magnitude / GridSteps) + "." + fraction;
        }
        return pair(code, value);
    }
    Text& point(int code, GridPoint p) {
        coordinate(code, p.x);
        // DXF numbers the axes ten apart: a point at code 10 fills 10, 20 and 30.
        coordinate(code + 10, p.y);
        return pair(code + 20, "0.0");
    }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

} // namespace

std::string WriteR12(const GridPolylines& polylines) {
    GridPoint min{0, 0};
    GridPoint max{0, 0};
    // Starts from a real point, else the origin would stretch the extents of a drawing that lies
    // away from it.
    if (!polylines.points.empty()) min = max = polylines.points.front();
    for (const GridPoint p : polylines.points) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }

    Text t;
    // No point of a stroke is written at (0, 0): every one there is a break.
    if (std::find(polylines.points.begin(), polylines.points.end(), GridPoint{0, 0}) !=
        polylines.points.end())
        t.pair(999, BreaksMarker);
    t.pair(0, "SECTION").pair(2, "HEADER");
    t.pair(9, "$ACADVER").pair(1, "AC1009");
    t.pair(9, "$EXTMIN").point(10, min);
    t.pair(9, "$EXTMAX").point(10, max);
    t.pair(0, "ENDSEC");

    t.pair(0, "SECTION").pair(2, "TABLES");
    t.pair(0, "TABLE").pair(2, "LTYPE").pair(70, "1");
    t.pair(0, "LTYPE").pair(2, "CONTINUOUS").pair(70, "0").pair(3, "Solid line");
    t.pair(72, "65").pair(73, "0").pair(40, "0.0");
    t.pair(0, "ENDTAB");
    t.pair(0, "TABLE").pair(2, "LAYER").pair(70, "1");
    t.pair(0, "LAYER").pair(2, "0").pair(70, "0").pair(62, "7").pair(6, "CONTINUOUS");
    t.pair(0, "ENDTAB");
    t.pair(0, "ENDSEC");

    t.pair(0, "SECTION").pair(2, "ENTITIES");
    for (std::size_t i = 0; i < polylines.size(); ++i) {
        t.pair(0, "POLYLINE").pair(8, "0").pair(66, "1").point(10, {}).pair(70, "0");
        for (const GridPoint p : polylines[i])
            t.pair(0, "VERTEX").pair(8, "0").point(10, p);
        t.pair(0, "SEQEND").pair(8, "0");
    }
    t.pair(0, "ENDSEC");
    t.pair(0, "EOF");
    return t.take();
}

} // namespace plimsek::convert
