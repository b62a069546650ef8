#include "Settings.h"

#include "ProgramDir.h"
#include "ProgramFolder.h"
#include "SettingNames.h"
#include "Text.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace plimsek {

namespace {

std::wstring WideOfAscii(const char* name) {
    return std::wstring(name, name + std::char_traits<char>::length(name));
}

const std::wstring SettingsKey = L"Software\\" + WideOfAscii(SettingsOrganisation);
const std::wstring Section = WideOfAscii(SettingsSection);
// The registry matches value names without regard to case, so the read finds
// what the write stored.
const std::wstring ReadName = WideOfAscii(DrawingSettingReadName);
const std::wstring WriteName = WideOfAscii(DrawingSettingWriteName);

// An open registry key, closed when it goes.
class Key {
public:
    Key() = default;
    ~Key() {
        if (Handle != nullptr) RegCloseKey(Handle);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    HKEY Handle = nullptr;
};

bool CreateKey(HKEY parent, const wchar_t* name, Key& key) {
    return RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, &key.Handle, nullptr) == ERROR_SUCCESS;
}

} // namespace

std::wstring ReadDrawingFileName() {
    const std::wstring fallback = ProgramDir + WideOf(DefaultDrawingName);
    Key settings;
    Key section;
    if (!CreateKey(HKEY_CURRENT_USER, SettingsKey.c_str(), settings) ||
        RegOpenKeyExW(settings.Handle, Section.c_str(), 0, KEY_READ, &section.Handle) !=
            ERROR_SUCCESS)
        return fallback;

    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    LSTATUS status = ERROR_MORE_DATA;
    // The value may grow between asking its size and reading it.
    while (status == ERROR_MORE_DATA) {
        DWORD size = 0;
        status = RegQueryValueExW(section.Handle, ReadName.c_str(), nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS) break;
        data.resize(size);
        status =
            RegQueryValueExW(section.Handle, ReadName.c_str(), nullptr, &type, data.data(), &size);
        data.resize(size);
    }
    // A value that cannot be read is as good as missing.
    if (status != ERROR_SUCCESS) return fallback;

    if (data.empty()) return {};
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw SettingsError(std::string("Invalid data type for '") + DrawingSettingReadName + "'");
    // Taken as stored, nothing expanded, up to the first NUL; an odd last byte
    // is half a character.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    std::copy_n(data.data(), text.size() * sizeof(wchar_t), reinterpret_cast<BYTE*>(text.data()));
    return text.substr(0, text.find(L'\0'));
}

void WriteDrawingFileName(const std::wstring& fileName) {
    Key settings;
    Key section;
    if (!CreateKey(HKEY_CURRENT_USER, SettingsKey.c_str(), settings) ||
        !CreateKey(settings.Handle, Section.c_str(), section))
        throw SettingsError(std::string("Failed to create key ") + SettingsSection);
    // The terminating NUL is stored too, as text values have it.
    const auto bytes = static_cast<DWORD>((fileName.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(section.Handle, WriteName.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(fileName.c_str()), bytes) != ERROR_SUCCESS)
        throw SettingsError(std::string("Failed to set data for '") + DrawingSettingWriteName +
                            "'");
}

} // namespace plimsek
