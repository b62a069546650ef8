#pragma once

#include <windows.h>

#include <vector>

namespace plimsek {

// While a modal window is open (the dialog, an error box) every other window
// of the program that takes input is disabled; they come back as they were.
class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(HWND kept);
    ~OtherWindowsDisabled();
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM self);

    HWND Kept;
    std::vector<HWND> Disabled;
};

} // namespace plimsek
