#pragma once

#include <string>

namespace plimsek {

// Tells the user why a drawing could not be shown: on standard error, and,
// where nobody may be reading that (the file manager started us, not a
// terminal) and there is a desktop, in an error box like the program's own.
// Returns when the box has been closed.
void ReportShowFailure(const std::string& message);

} // namespace plimsek
