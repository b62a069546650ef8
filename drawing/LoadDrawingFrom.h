#pragma once

#include "TextReader.h"

namespace plimsek {

// LoadDrawing's steps 2 to 7 on bytes from any source: the file's contents
// once it is open, or memory for the fuzzer. Throws IoError; a failure leaves
// every table as it was.
void LoadDrawingFrom(ByteSource& source);

} // namespace plimsek
