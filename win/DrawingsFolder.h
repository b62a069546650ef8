#pragma once

#include <stdexcept>
#include <string>

namespace plimsek {

// A converted drawing that cannot be kept. The message is what the user sees.
class DrawingsFolderError : public std::runtime_error {
public:
    explicit DrawingsFolderError(const std::string& message) : std::runtime_error(message) {}
};

// The user's own folder of converted drawings, made if missing:
// %LOCALAPPDATA%\Plimsek\drawings, without a final backslash. Throws
// DrawingsFolderError.
std::wstring DrawingsFolder();

// The name a drawing called `fileName` is kept under (NumberedName.h).
std::wstring NumberedName(const std::wstring& fileName, int number);

// Moves the file `converted`, which lies in `folder`, to the drawing's own
// name, never replacing a different drawing: a file of that name with the same
// content is taken as it is and `converted` removed, any other makes it try the
// next numbered name. Returns the full file name of the drawing kept. Throws
// DrawingsFolderError.
std::wstring KeepConverted(const std::wstring& converted, const std::wstring& folder,
                           const std::wstring& fileName);

} // namespace plimsek
