#pragma once

#include <stdexcept>
#include <string>

namespace plimsek {

// A setting that cannot be read or written. The message is what the user sees.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const std::string& message) : std::runtime_error(message) {}
};

// The remembered drawing: the value "FileName" of
// HKEY_CURRENT_USER\Software\Velmar\Plimsek, or ProgramDir + "1.dxf" when
// there is none. Throws SettingsError.
std::wstring ReadDrawingFileName();

// Stores the drawing's name as "FileName" for the next run. Throws SettingsError.
void WriteDrawingFileName(const std::wstring& fileName);

} // namespace plimsek
