#pragma once

#include <windows.h>

namespace plimsek {

// The application-wide mouse pointer over the program's windows: none while
// the drawing runs, the arrow while a dialog or an error box is open over it
// and before the main window hides it.
HCURSOR ApplicationPointer();
void HideApplicationPointer();
void RestoreApplicationPointer();

// The arrow for as long as a modal window is shown; what was before comes back.
class ArrowPointer {
public:
    ArrowPointer();
    ~ArrowPointer();
    ArrowPointer(const ArrowPointer&) = delete;
    ArrowPointer& operator=(const ArrowPointer&) = delete;
};

} // namespace plimsek
