#pragma once

#include <cstdint>
#include <string_view>

namespace plimsek {

// What Windows asks of a screen saver on its command line: "/s" to run full
// screen, "/p HWND" to draw the preview inside a window of the Screen Saver
// settings, "/c" or "/c:HWND" for the saver's settings dialog (owned by that
// window). Nothing at all, as Explorer's "Configure" gives, and any other
// letter ask for the settings dialog too.
struct SaverSwitch {
    enum class Mode { Run, Preview, Configure };

    Mode mode = Mode::Configure;
    // The preview's parent, or the settings dialog's owner; 0 for none.
    std::uintptr_t window = 0;

    friend bool operator==(const SaverSwitch&, const SaverSwitch&) = default;
};

// The switch in what follows the program's name on the command line: "/" or
// "-" (or neither), the letter in either case, and the window's decimal
// number after a colon or spaces ("/p 1234", "/p:1234"). A number that is
// missing, malformed or too large gives no window.
SaverSwitch ParseSaverSwitch(std::wstring_view arguments);

// What follows the program's name in a whole command line (GetCommandLineW),
// the name quoted or not, as Windows splits it.
std::wstring_view ArgumentsOf(std::wstring_view commandLine);

} // namespace plimsek
