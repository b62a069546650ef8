#pragma once

#include <string>

namespace plimsek {

// Windows' own text for a system error code (GetLastError()), in UTF-8,
// without its final full stop and line end; the code itself where Windows has
// no text for it.
std::string SystemMessage(unsigned long error);

} // namespace plimsek
