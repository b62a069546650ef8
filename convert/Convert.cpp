#include "Convert.h"

#include "Budget.h"
#include "DrawingInput.h"
#include "EntityViews.h"
#include "Layouts.h"
#include "MakeDrawing.h"
#include "OutputFile.h"
#include "PathText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace plimsek::convert {

namespace {

void WriteStandardOutput(const std::string& text) {
    // Output is buffered, so a full disk may show only at the flush; without it the failure would
    // pass unreported.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw ConvertError(std::string("cannot write standard output: ") + std::strerror(errno));
}

// The display's own range: -100...100 fills the shorter side of the screen.
constexpr double ScreenHalfSide = 100;

bool DisplayShowsAsItStands(const DrawingData& data, const EntityList& list, const Entity& e) {
    if (e.kind == Kind::LeftOut) return true; // neither shows it
    if (e.kind != Kind::Polyline2d && e.kind != Kind::Polyline3d) return false;
    const Layer& layer = data.layers[e.layer];
    const EntityFlags drawnAlike =
        Entity::LinetypeBits | (data.breaksAtOrigin ? Entity::AfterBreak : 0);
    if (layer.off || layer.frozen || (e.flags & ~drawnAlike) != 0)
        return false; // hidden, closed or fitted
    std::span<const double> vertices = list.numbersOf(e, NumberCount(e, list));
    if (e.kind == Kind::Polyline2d) {
        const views::Polyline2d polyline{vertices};
        const Vec3 extrusion = polyline.extrusion();
        if (extrusion.x != 0 || extrusion.y != 0 || !(extrusion.z > 0))
            return false; // in a plane of its own
        vertices = polyline.xyBulge();
    }
    // x y bulge, or x y z, a vertex: the third is a bulge only in 2D.
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const double x = vertices[i], y = vertices[i + 1];
        if (!(std::fabs(x) <= ScreenHalfSide && std::fabs(y) <= ScreenHalfSide)) return false;
        if (x == 0 && y == 0) return false; // the display would break the line there
        if (e.kind == Kind::Polyline2d && vertices[i + 2] != 0) return false; // a bulge
    }
    return true;
}

} // namespace

ConvertReport ConvertDrawing(const std::filesystem::path& in, const std::filesystem::path& out,
                             const ConvertOptions& options) {
    const bool toStandardOutput = out == "-";
    // Said before the work, not after it.
    if (!toStandardOutput && SameFile(out, in))
        throw ConvertError(PathText(out) +
                           " is the drawing being converted: write to another file");
    ConvertReport report;
    const std::string text = ConvertToText(in, report, options);
    if (toStandardOutput)
        WriteStandardOutput(text);
    else
        WriteWhole(out, in, text);
    return report;
}

std::string ConvertToText(const std::filesystem::path& in, ConvertReport& report,
                          const ConvertOptions& options) {
    DrawingData data;
    data.readText = options.text;
    ReadDrawingFile(in, data);
    data.view = ViewTransform(options.view);
    const std::string taken = TakeLayout(data, options.layout);
    std::string text = MakeDrawing(std::move(data), report);
    report.layout = taken;
    report.layoutAsked = !options.layout.empty();
    return text;
}

bool ShowsAsItStands(const std::filesystem::path& in) {
    DrawingData data;
    ReadDrawingFile(in, data);
    if (data.displayReadsDifferently) return false;
    std::int64_t polylines = 0;
    std::int64_t entries = 0;
    for (const EntityList& page : data.modelSpace)
        for (const Entity& e : page.entities) {
            if (!DisplayShowsAsItStands(data, page, e)) return false;
            if (e.kind == Kind::LeftOut || e.count == 0) continue;
            // A run after a break is the display's polyline before it going
            // on: its break takes the entry its own end would.
            if (!(data.breaksAtOrigin && e.has(Entity::AfterBreak))) ++polylines;
            entries += e.count + 1;
        }
    return polylines > 0 && polylines <= DrawnPolylines && entries <= TableEntries;
}

} // namespace plimsek::convert
