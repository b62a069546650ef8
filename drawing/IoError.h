#pragma once

#include <stdexcept>
#include <string>

namespace plimsek {

// A drawing that cannot be opened or read. The message is what the user sees.
class IoError : public std::runtime_error {
public:
    explicit IoError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace plimsek
