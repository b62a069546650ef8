#pragma once

#include "DrawingData.h"

#include <cstdint>

namespace plimsek {
class ByteSource;
}

namespace plimsek::convert {

// A group code that is not a number. `offset` is where the reader stood
// before it, at the start of a line: the code is on the first line from
// there that is not blank, which the caller, who has the file, finds.
struct BadGroupCode {
    std::uint64_t offset = 0;
};

// Reads an ASCII DXF file's layers (TABLES), block definitions (BLOCKS) and
// model space (ENTITIES) into `data`, keeping of each entity only what the
// picture needs; any other section is passed over. Throws IoError when the
// source fails and BadGroupCode for a group code that is not a number.
void ReadDrawing(ByteSource& source, DrawingData& data);

} // namespace plimsek::convert
