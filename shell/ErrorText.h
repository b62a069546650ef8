#pragma once

#include <string>

namespace plimsek {

// The text of the error box for an error's message: a full stop is added when
// the last byte sorts after '.' in byte order. So "File not found" and
// "I/O error 5" gain one, while a message ending in '.', '!', ')' or ','
// is shown as it is.
inline std::string ErrorBoxText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

} // namespace plimsek
