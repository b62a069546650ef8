/*
 * Turns the counts of one conversion into the English lines its user reads. Describe() begins with
 * whatever Warnings() gives and appends one line after another, so the text for a quiet run is
 * also the start of the full one. Whole counts go through Number(), tallies by kind through
 * KindList() and measures through Decimal(). Neither method changes the report.
 */
#include "ConvertReport.h"

#include "BlockWalk.h"
#include "ReportText.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace plimsek::convert {

std::string Number(std::int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    // Works from the right, so an inserted comma never shifts a place still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Three digits or fewer stay bare.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return (n < 0 ? "-" : "") + digits;
}

std::string KindList(const std::map<std::string, std::int64_t>& kinds) {
    std::vector<std::pair<std::int64_t, std::string>> byCount;
    for (const auto& [name, count] : kinds)
        byCount.emplace_back(-count, name);
    std::sort(byCount.begin(), byCount.end());
    std::string text;
    for (const auto& [count, name] : byCount)
        text += (text.empty() ? "" : ", ") + Number(-count) + " " + name;
    return text;
}

namespace {

// Four significant digits, not four decimals: 0.123456 gives 0.1235, and 12345.6 gives 1.235e+04.
std::string Decimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

} // namespace

std::string ConvertReport::Warnings() const {
    if (!endsEarly) return {};
    return "warning: the file ends before its end marker (EOF): the drawing may be incomplete\n";
}

std::string ConvertReport::Describe() const {
    std::string text = Warnings();
    auto line = [&text](const std::string& s) { text += s + "\n"; };

    std::string kinds = KindList(read);
    if (kinds.empty()) kinds = "no entities";
    if (blocks > 0) kinds += "; " + Number(blocks) + (blocks == 1 ? " block" : " blocks");
    line("read: " + kinds);
    if (!layout.empty())
        line("layout: " + layout + " (paper space), " +
             (layoutAsked ? "as asked" : "as the model space has nothing to draw"));

    std::string out;
    // Skips a count of zero, so `out` stays empty, and its line unwritten, when nothing was left
    // out.
    auto add = [&out](std::int64_t n, const std::string& why) {
        if (n > 0) out += (out.empty() ? "" : "; ") + Number(n) + " " + why;
    };
    if (!notLines.empty()) out += KindList(notLines) + " (not lines)";
    if (!unknown.empty())
        out += (out.empty() ? "" : "; ") + KindList(unknown) + " (kinds not known)";
    add(paperSpace, "in paper space");
    add(hiddenLayers, "on layers that are off or frozen, or invisible");
    add(missingBlocks, "references to blocks the file does not define");
    add(missingDimensionBlocks, "dimensions whose block the file does not define");
    add(unreadable, "whose numbers make no curve");
    // The share a user can weigh: whether the picture lacks a little or nearly all.
    if (placementsCut > 0)
        add(placementsCut, "of the " + Number(std::min(placed + placementsCut, MostCount)) +
                               " entities that blocks place, past what one conversion takes on");
    // The figure is spelled out here and must follow the default of Limits::points if that
    // changes, as the 5,000 below must follow TableEntries.
    add(pointsCut, "entities past 16,000,000 points");
    if (!out.empty()) line("left out: " + out);

    if (lettering)
        line("text: " + Number(lettered) + (lettered == 1 ? " string" : " strings") +
             " drawn in single-stroke lettering");
    line("drawing: " + Decimal(width) + " x " + Decimal(height) + " units");
    line("pieces: " + Number(pieces) + " flattened, joined into " + Number(strokes) +
         (strokes == 1 ? " stroke" : " strokes"));
    if (strays > 0)
        line("left out: " + Number(strays) + (strays == 1 ? " stray piece" : " stray pieces") +
             " far from the rest");
    if (emptyStrokes > 0)
        line("left out: " + Number(emptyStrokes) + (emptyStrokes == 1 ? " stroke" : " strokes") +
             " too small to show on any screen");
    if (simplified && tolerance > 0)
        line("simplified: to " + Decimal(tolerance) + " drawing units, to fit 5,000 points");
    else if (simplified)
        line("simplified: only points on straight runs left out, to fit 5,000 points");
    else
        line("simplified: no, everything fits");
    if (dropped > 0)
        line("dropped: the " + Number(dropped) + " smallest strokes, to fit 5,000 points");
    // Each break parts two strokes within a polyline, so strokes are polylines plus breaks: 3
    // polylines with 7 breaks hold 10.
    std::string written = "written: " + Number(polylines) +
                          (polylines == 1 ? " polyline, " : " polylines, ") + Number(points) +
                          " points";
    if (breaks > 0)
        written += ": " + Number(breaks + polylines) +
                   " strokes, several to a polyline, which breaks at (0, 0) between them";
    line(written);
    return text;
}

} // namespace plimsek::convert
