#pragma once

#include <string>

namespace plimsek {

// Where the installer records the installed Plimsek's folder, for the screen
// saver in the system folder: HKEY_LOCAL_MACHINE\<key>, value InstallDir.
inline constexpr wchar_t InstallKey[] = L"Software\\Velmar\\Plimsek";
inline constexpr wchar_t InstallDirValue[] = L"InstallDir";

// The folder of Plimsek.exe, where its default drawing 1.dxf lives, ending
// with a backslash. The installed screen saver lives in the system folder,
// where Windows looks for screen savers, and takes that folder from the
// installer's record; one beside Plimsek.exe (the build folder, a copied
// folder) takes its own, as does one without a record.
std::wstring PlimsekFolder();

} // namespace plimsek
