#include "ErrorBox.h"

#include "DisabledWindows.h"
#include "ErrorText.h"
#include "Pointer.h"
#include "ProgramDir.h"
#include "Text.h"

#include <windows.h>

namespace plimsek {

namespace {

// The window the failure happened over (the dialog, the main window); a box
// without an owner could open behind the full-screen window.
BOOL CALLBACK FirstVisible(HWND window, LPARAM found) {
    if (!IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND OwnerWindow() {
    if (HWND active = GetActiveWindow()) return active;
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FirstVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

std::wstring ApplicationTitleOf(const std::wstring& executableFileName) {
    std::wstring name = executableFileName.substr(0, executableFileName.find(L'.'));
    if (name.size() > 1) CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return name;
}

std::wstring ApplicationTitle() {
    const std::wstring path = ModuleFileName();
    return ApplicationTitleOf(path.substr(path.find_last_of(L'\\') + 1));
}

void ShowErrorBox(const std::string& message) {
    const std::wstring text = WideFromUtf8(ErrorBoxText(message));
    const HWND owner = OwnerWindow();
    // The box disables its owner; the program's other windows wait for it too.
    const OtherWindowsDisabled others(owner);
    const ArrowPointer pointer;
    MessageBoxW(owner, text.c_str(), ApplicationTitle().c_str(),
                MB_OK | MB_ICONSTOP | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL));
}

} // namespace plimsek
