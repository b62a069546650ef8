#pragma once

#include "ConvertError.h"
#include "ConvertReport.h"
#include "View.h"

#include <filesystem>
#include <string>

namespace plimsek::convert {

// What a conversion is asked for beyond its files.
struct ConvertOptions {
    View view = View::Top; // a 3D drawing is drawn as this shows it
    // A layout to convert instead of the model space (TakeLayout in
    // Layouts.h); empty, one is taken only when the model space has nothing
    // to draw.
    std::string layout;
    // TEXT, MTEXT and visible ATTRIBs drawn in single-stroke lettering
    // rather than left out.
    bool text = false;
};

// Converts `in` into `out` atomically: a temporary file in out's folder is
// renamed over `out` only when all of it is written, so a failure leaves no
// file behind and an existing `out` as it was (but for the files WriteWhole
// in OutputFile.h writes in place). `out` == "-" writes standard output.
// `out` must not be `in` (the same file, however it is named). Throws
// ConvertError, or IoError (drawing/IoError.h) with the loader's messages
// when `in` cannot be opened or read.
ConvertReport ConvertDrawing(const std::filesystem::path& in, const std::filesystem::path& out,
                             const ConvertOptions& options = {});

// The text ConvertDrawing would write for `in`, kept in memory: for those
// that only look at the result, and must write no file. Throws as ConvertDrawing.
std::string ConvertToText(const std::filesystem::path& in, ConvertReport& report,
                          const ConvertOptions& options = {});

// Whether the display already shows `in` well as it stands: only old-style
// POLYLINEs in the model space (no bulges, no curve or spline fitting, not
// closed, no blocks, nothing on hidden layers or in paper space), every vertex
// within -100...100 and none at (0, 0), within the display's 5,000 entries and
// 100 polylines. Throws like ConvertDrawing for a file it cannot read.
bool ShowsAsItStands(const std::filesystem::path& in);

} // namespace plimsek::convert
