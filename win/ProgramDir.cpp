#include "ProgramDir.h"

#include "ProgramFolder.h"

#include <windows.h>

namespace plimsek {

std::wstring ProgramDir;

std::wstring ModuleFileName() {
    // A path of any length: the buffer grows until the name is not cut short.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

std::wstring ProgramDirOf(const std::wstring& executablePath) {
    return executablePath.substr(0, ProgramDirLength(executablePath, L'\\'));
}

} // namespace plimsek
