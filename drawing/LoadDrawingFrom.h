#pragma once

#include "TextReader.h"

namespace plimsek {

// All of LoadDrawing after the file is opened, on bytes from any source: the file's contents
// once it is open, or memory for the fuzzer. Throws IoError; a failure leaves
// every table as it was.
void LoadDrawingFrom(ByteSource& source);

} // namespace plimsek
