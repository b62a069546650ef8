#include "IoErrorMessage.h"

#include <cerrno>
#include <system_error>

namespace plimsek {

namespace {

// A name whose folder is missing is a bad name rather than a missing file.
bool FolderExists(const std::filesystem::path& fileName) {
    std::filesystem::path folder = fileName.parent_path();
    if (folder.empty()) return true;
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}

} // namespace

std::string IoErrorMessage(int errorCode, const std::filesystem::path& fileName) {
    switch (errorCode) {
    case ENOENT:
        return FolderExists(fileName) ? "File not found" : "Invalid filename";
    case ENOTDIR:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EISDIR:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(errorCode);
    }
}

} // namespace plimsek
