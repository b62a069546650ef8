/*
 * Looks for Plimsek.exe beside the running module first, then takes the registry's folder, and
 * without one falls back to the module's own.
 */
#include "PlimsekFolder.h"

#include "ProgramDir.h"

#include <windows.h>

namespace plimsek {

namespace {

bool IsFile(const std::wstring& name) {
    const DWORD found = GetFileAttributesW(name.c_str());
    return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring RecordedFolder() {
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, InstallKey, InstallDirValue, RRF_RT_REG_SZ, nullptr,
                     nullptr, &size) != ERROR_SUCCESS)
        return {};
    // The size counts bytes with the ending NUL: C:\P takes 10, so 5 characters.
    std::wstring folder(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, InstallKey, InstallDirValue, RRF_RT_REG_SZ, nullptr,
                     folder.data(), &size) != ERROR_SUCCESS)
        return {};
    // Drops the NUL that RegGetValueW ensures; otherwise the backslash would land behind it.
    folder.resize(folder.find(L'\0'));
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

} // namespace

std::wstring PlimsekFolder() {
    const std::wstring own = ProgramDirOf(ModuleFileName());
    if (IsFile(own + L"Plimsek.exe")) return own;
    const std::wstring recorded = RecordedFolder();
    return recorded.empty() ? own : recorded;
}

} // namespace plimsek
