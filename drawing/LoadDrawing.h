#pragma once

#include <filesystem>

namespace plimsek {

// Reads the POLYLINE/VERTEX/SEQEND sequences of a DXF text file into
// SourcePoints, PointCount and PolylineEnds, then builds the draw order.
// Throws IoError; a failed load leaves every table as it was.
void LoadDrawing(const std::filesystem::path& fileName);

class EntityCounts;

// LoadDrawing for a summary of the file: in the same single pass it also
// counts the file's entities by kind, reading the pairs that the display's
// load skips unread. The tables come out exactly as LoadDrawing's.
void LoadDrawing(const std::filesystem::path& fileName, EntityCounts& counts);

} // namespace plimsek
