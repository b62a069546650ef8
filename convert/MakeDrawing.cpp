#include "MakeDrawing.h"

#include "Arrange.h"
#include "Budget.h"
#include "DxfWriter.h"
#include "Fit.h"
#include "FlattenDrawing.h"
#include "Join.h"
#include "ReportText.h"

#include <utility>
#include <vector>

namespace plimsek::convert {

namespace {

// What the drawing held instead of lines, for the user who expected a picture.
std::string NothingToDraw(const ConvertReport& r) {
    std::string why = KindList(r.notLines);
    auto also = [&why](std::int64_t n, const std::string& what) {
        if (n > 0) why += (why.empty() ? "" : ", ") + Number(n) + " " + what;
    };
    for (const auto& [name, count] : r.unknown)
        also(count, name);
    also(r.paperSpace, "in paper space");
    also(r.hiddenLayers, "on layers that are off or frozen");
    also(r.missingBlocks, "references to blocks the file does not define");
    also(r.missingDimensionBlocks, "dimensions whose block the file does not define");
    also(r.unreadable, "unreadable");
    also(r.pieces, r.pieces == 1 ? "piece of no size" : "pieces of no size");
    // Entities read but none of them met, none counted: references to blocks
    // that hold nothing, or blocks that nothing places.
    if (why.empty() && !r.read.empty()) why = "the model space places no entity to draw";
    return "nothing to draw: " + (why.empty() ? std::string("the drawing has no entities") : why);
}

} // namespace

std::string MakeDrawing(DrawingData data, ConvertReport& report, const Limits& limits) {
    FlatDrawing flat = FlattenDrawing(std::move(data), limits);
    report = flat.report;
    const Extent extent = flat.extent;
    const double side = extent.largerSide();
    // No size, or one that the screen's 190 units cannot be fitted to.
    const Fit fit = FitInto(extent);
    if (!(side > 0) || !(fit.scale > 0)) throw ConvertError(NothingToDraw(report));

    // Each step's input is given back once the next has what it needs.
    // Centre and hidden lines are joined among themselves, after the rest.
    GridPolylines grid = JoinToGrid(flat.pieces, JoinTolerance(flat.pieces, JoinShare * side), fit,
                                    report.strokes, report.emptyStrokes);
    flat.pieces = {};
    const std::size_t primary = grid.size();
    std::int64_t strokes = 0, empty = 0;
    const GridPolylines secondary = JoinToGrid(
        flat.secondary, JoinTolerance(flat.secondary, JoinShare * side), fit, strokes, empty);
    flat.secondary = {};
    report.strokes += strokes;
    report.emptyStrokes += empty;
    for (std::size_t i = 0; i < secondary.size(); ++i) {
        const auto stroke = secondary[i];
        grid.points.insert(grid.points.end(), stroke.begin(), stroke.end());
        grid.close();
    }
    if (grid.size() == 0) throw ConvertError(NothingToDraw(report));

    Budgeted budgeted = FitBudget(grid);
    grid = {};
    report.dropped = budgeted.dropped;
    report.simplified = budgeted.simplified;
    // Under a step of the grid, a point left out was in line with its
    // neighbours as the file writes them: no tolerance worth a number.
    report.tolerance = budgeted.tolerance < 1 ? 0 : budgeted.tolerance / GridSteps / fit.scale;
    std::vector<bool> isSecondary;
    for (std::size_t i = 0; i < budgeted.kept.size(); ++i)
        if (budgeted.kept[i]) isSecondary.push_back(i >= primary);
    const GridPolylines polylines =
        ArrangeForDisplay(budgeted.strokes, TableEntries, report.breaks, isSecondary);
    report.polylines = static_cast<std::int64_t>(polylines.size());
    report.points = static_cast<std::int64_t>(polylines.points.size()) - report.breaks;
    return WriteR12(polylines);
}

} // namespace plimsek::convert
