#include "LoadDrawing.h"
#include "LoadDrawingFrom.h"

#include "DrawOrder.h"
#include "DrawingFile.h"
#include "EntityCounts.h"
#include "LoadSummary.h"
#include "Tables.h"
#include "TextReader.h"

#include <algorithm>

namespace plimsek {

LoadSummary LastLoadSummary;

namespace {

// Room for vertices and separators: SourcePoints[5000] is never filled, so
// that DrawPoints, which copies at most PointCount entries, always keeps its
// last entry for the terminator.
constexpr std::int32_t PointCapacity = SourcePointsSize - 1;
constexpr std::int32_t PolylineCapacity = PolylineEndsSize - 1;

// A load fills these first and copies them into the program's tables only when
// it has succeeded, so a failed load changes nothing the display uses. They are
// static so that a load allocates nothing.
Point3 StagedPoints[PointCapacity];
std::int32_t StagedCount = 0;
std::int32_t StagedEnds[PolylineEndsSize];
LoadSummary Staged;

void AddPoint(float x, float y, float z) {
    StagedPoints[StagedCount] = Point3{x / 20, y / 20, z / 20};
    ++StagedCount;
}

// Whether another vertex still has room; once not, it stays so to the end of the load.
bool VertexFits() {
    return StagedCount < PointCapacity - 1;
}

// A drawing larger than the tables keeps what fits, the same way every time:
// - vertices stop being added one entry before SourcePoints is full, so the
//   polyline that reaches the limit is cut short but still gets its separator
//   and is drawn; the vertices of later polylines are dropped and those
//   polylines are not recorded;
// - polylines after the 500th keep their points (they count in PointCount, as
//   polylines after the 100th always do) but have no PolylineEnds entry.
// Only polylines 1 to 100 are ever drawn, so neither limit hides a drawn line
// unless SourcePoints itself overflows.
void AddVertex(float x, float y) {
    if (VertexFits())
        AddPoint(x, y, 0);
    else
        ++Staged.verticesDropped;
}

void EndPolyline(std::int64_t i) {
    ++Staged.polylinesRead;
    if (StagedCount >= PointCapacity) return;
    AddPoint(0, 0, 0);
    if (i <= PolylineCapacity && Staged.polylinesKept == i - 1) {
        StagedEnds[i] = StagedCount;
        Staged.polylinesKept = i;
    }
}

// Replaces the drawing: both tables as after a first load of this file.
void CommitStaged() {
    std::copy_n(StagedPoints, StagedCount, SourcePoints);
    std::fill(SourcePoints + StagedCount, SourcePoints + SourcePointsSize, Point3{});
    PointCount = StagedCount;
    PolylineEnds[0] = 0;
    std::copy_n(StagedEnds + 1, Staged.polylinesKept, PolylineEnds + 1);
    std::fill(PolylineEnds + 1 + Staged.polylinesKept, PolylineEnds + PolylineEndsSize, 0);
    std::fill(DrawPoints, DrawPoints + DrawPointsSize, Point3{});
    LastLoadSummary = Staged;
}

// The reading loop of a load. `skipToVertex` passes over what lies before a
// vertex (skipping it unread for the display, counting it for the tool) and
// `see` is shown every pair that is read; both must leave the tables alone.
template <typename SkipToVertex, typename See>
void ReadDrawing(TextReader& reader, SkipToVertex skipToVertex, See see) {
    Line value;

    // Whatever comes before the first vertex (header, tables, blocks,
    // entities of other kinds) is passed over.
    skipToVertex(value);
    // The new drawing starts empty; the display's tables are not touched yet.
    StagedCount = 0;
    Staged = LoadSummary{};
    // X and Y carry over from vertex to vertex, and from polyline to polyline.
    float x = 0;
    float y = 0;
    std::int64_t i = 1; // the polyline number, past any 32-bit count

    // One group code and its value line at a time, to the end of the file.
    while (!reader.atEnd()) {
        const std::int32_t code = reader.readGroupCode();
        reader.readLine(value);
        see(code, value);
        if (code == 0) {
            AddVertex(x, y); // the vertex whose pairs were just read is complete
            Staged.endsInsidePolyline = true;
        } else if (VertexFits()) {
            // Once the table is full no coordinate is kept, so none is
            // converted; a conversion never fails, so no error is lost.
            if (code == 10)
                x = ConvertValue(value);
            else if (code == 20)
                y = ConvertValue(value);
        }
        // Whatever its code, a SEQEND value ends the polyline with its separator.
        if (value.equals("SEQEND")) {
            EndPolyline(i);
            Staged.endsInsidePolyline = false;
            ++i;
            skipToVertex(value);
        }
    }

    CommitStaged();
    BuildDrawOrder();
}

} // namespace

void LoadDrawingFrom(ByteSource& source) {
    TextReader reader(source);
    ReadDrawing(
        reader, [&](Line&) { reader.skipToLine("VERTEX"); }, [](std::int32_t, const Line&) {});
}

void LoadDrawingFrom(ByteSource& source, EntityCounts& counts) {
    TextReader reader(source);
    ReadDrawing(
        reader, [&](Line& value) { counts.readToLine(reader, "VERTEX", value); },
        [&](std::int32_t code, const Line& value) { counts.pair(code, value); });
}

void LoadDrawing(const std::filesystem::path& fileName) {
    DrawingFile file(fileName); // a file that cannot be opened changes nothing
    LoadDrawingFrom(file);
} // the file closes here, after a failed load too

void LoadDrawing(const std::filesystem::path& fileName, EntityCounts& counts) {
    DrawingFile file(fileName);
    LoadDrawingFrom(file, counts);
}

} // namespace plimsek
