#pragma once

#include <string>

namespace plimsek {

// The program's folder, ending with a backslash.
extern std::wstring ProgramDir;

// The running executable's full file name, however long.
std::wstring ModuleFileName();

// The folder part of an executable's full file name, backslash included; a
// name without any backslash gives its first character.
std::wstring ProgramDirOf(const std::wstring& executablePath);

} // namespace plimsek
