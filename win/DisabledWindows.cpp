/*
 * The constructor disables the thread's other visible top-level windows and lists them; the
 * destructor enables the listed ones that still exist.
 */
#include "DisabledWindows.h"

namespace plimsek {

OtherWindowsDisabled::OtherWindowsDisabled(HWND kept) : Kept(kept) {
    EnumThreadWindows(GetCurrentThreadId(), &OtherWindowsDisabled::Disable,
                      reinterpret_cast<LPARAM>(this));
}

OtherWindowsDisabled::~OtherWindowsDisabled() {
    for (HWND window : Disabled)
        if (IsWindow(window)) EnableWindow(window, TRUE);
}

BOOL CALLBACK OtherWindowsDisabled::Disable(HWND window, LPARAM self) {
    auto* disabling = reinterpret_cast<OtherWindowsDisabled*>(self);
    // A window already disabled is not listed, so a nested box leaves it for the outer one.
    if (window != disabling->Kept && IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        disabling->Disabled.push_back(window);
    }
    return TRUE;
}

} // namespace plimsek
