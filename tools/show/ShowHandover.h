#pragma once

namespace plimsek {

// plimsek-convert --show FILE: hands the drawing to plimsek-show, which lives
// beside the Plimsek of the same installation or build tree and becomes it.
// Returns only when that cannot be started, with the exit status.
int HandOverToShow(const char* file, bool quiet);

} // namespace plimsek
