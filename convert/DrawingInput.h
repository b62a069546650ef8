#pragma once

#include "DrawingData.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace plimsek {
class ByteSource;
}

namespace plimsek::convert {

// Reads the drawing `name` from `source` into `data`. Refuses what is no
// ASCII DXF: a DWG file, a binary DXF file (ConvertError). A group code that
// is not a number is a ConvertError with its line, which `lineAt` finds from
// the reader's offset after it; the source itself failing is its IoError.
void ReadDrawingInput(ByteSource& source, const std::string& name,
                      const std::function<std::uint64_t(std::uint64_t)>& lineAt, DrawingData& data);

// The same for a file, opened as the display's loader opens it (its IoError
// messages for a file that cannot be opened or read).
void ReadDrawingFile(const std::filesystem::path& in, DrawingData& data);

// The line, counted from 1, of the first byte above a blank (32) at or after
// `offset` in the bytes of `source` (read from their start): the line of a
// group code the reader began to read at `offset`. Line ends as the reader
// knows them: CR LF, CR or LF.
std::uint64_t LineAt(ByteSource& source, std::uint64_t offset);

} // namespace plimsek::convert
