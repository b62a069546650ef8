#pragma once

#include <filesystem>
#include <string>

namespace plimsek {

// The message a user sees when `fileName` cannot be opened or read because of
// the system error `errorCode` (an errno value).
std::string IoErrorMessage(int errorCode, const std::filesystem::path& fileName);

} // namespace plimsek
