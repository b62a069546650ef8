#include "WindowsIoErrorMessage.h"

namespace plimsek {

std::string WindowsIoErrorMessage(unsigned long errorCode) {
    // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_TOO_MANY_OPEN_FILES,
    // ERROR_ACCESS_DENIED: plain numbers, so this builds and is tested anywhere.
    switch (errorCode) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

} // namespace plimsek
