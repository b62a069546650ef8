#pragma once

#include <string>

namespace plimsek {

// The message a user sees when a drawing cannot be opened or read because of
// the Windows error `errorCode` (GetLastError's value). Windows gives its own
// codes, which are not errno values: they are told apart here, not mapped.
std::string WindowsIoErrorMessage(unsigned long errorCode);

} // namespace plimsek
