#pragma once

#include "TextReader.h"

namespace plimsek {

// All of LoadDrawing after the file is opened, on bytes from any source: the file's contents
// once it is open, or memory for the fuzzer. Throws IoError; a failure leaves
// every table as it was.
void LoadDrawingFrom(ByteSource& source);

class EntityCounts;
// The same, counting the entities as LoadDrawing(fileName, counts) does.
void LoadDrawingFrom(ByteSource& source, EntityCounts& counts);

} // namespace plimsek
