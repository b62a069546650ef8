#pragma once

#include <filesystem>

namespace plimsek {

// Reads the POLYLINE/VERTEX/SEQEND sequences of a DXF text file into
// SourcePoints, PointCount and PolylineEnds, then builds the draw order.
// Throws IoError; a failed load leaves every table as it was.
void LoadDrawing(const std::filesystem::path& fileName);

} // namespace plimsek
