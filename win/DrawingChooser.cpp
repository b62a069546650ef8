#include "DrawingChooser.h"

#include <commdlg.h>
#include <dlgs.h>

namespace plimsek {

namespace {

// Room for the longest name Windows has, so a chosen name is never cut short.
constexpr DWORD NameRoom = 32768;

// Description, pattern, and the end of the list (the literal's own NUL).
constexpr wchar_t Filter[] = L"dxf\0*.dxf\0";

bool FolderExists(const std::wstring& name) {
    const std::size_t end = name.find_last_of(L"\\/");
    if (end == std::wstring::npos) return true; // in the current folder
    const DWORD found = GetFileAttributesW(name.substr(0, end + 1).c_str());
    return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The chooser opens a preset whose folder is gone in another folder with the
// bare name filled in, which confirming unchanged would take as a file of that
// other folder; the whole name is put back into the name box instead.
UINT_PTR CALLBACK KeepWholeName(HWND hook, UINT message, WPARAM, LPARAM l) {
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(hook, DWLP_USER, reinterpret_cast<const OPENFILENAMEW*>(l)->lCustData);
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(l)->code == CDN_INITDONE) {
        const LONG_PTR preset = GetWindowLongPtrW(hook, DWLP_USER);
        SendMessageW(GetParent(hook), CDM_SETCONTROLTEXT, cmb13, preset);
    }
    return 0;
}

} // namespace

std::optional<std::wstring> ChooseDrawing(HWND owner, const std::wstring& preset) {
    std::wstring name(NameRoom, L'\0');
    if (preset.size() < NameRoom) preset.copy(name.data(), preset.size());
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = owner;
    chooser.lpstrFilter = Filter;
    chooser.nFilterIndex = 1;
    chooser.lpstrFile = name.data();
    chooser.nMaxFile = NameRoom;
    // No OFN_FILEMUSTEXIST or OFN_PATHMUSTEXIST: a typed name is taken as it stands.
    chooser.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    if (!preset.empty() && !FolderExists(preset)) {
        chooser.Flags |= OFN_ENABLEHOOK;
        chooser.lpfnHook = KeepWholeName;
        chooser.lCustData = reinterpret_cast<LPARAM>(preset.c_str());
    }
    if (!GetOpenFileNameW(&chooser)) return std::nullopt;
    return std::wstring(name.c_str());
}

} // namespace plimsek
