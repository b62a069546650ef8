#pragma once

#include <string>
#include <vector>

namespace plimsek {

// Tells the user why drawings could not be shown: on standard error, a line
// each, and, where nobody may be reading that (the file manager started us,
// not a terminal) and there is a desktop, in one error box like the program's
// own, a line each. Returns when the box has been closed.
void ReportShowFailure(const std::vector<std::string>& messages);

} // namespace plimsek
