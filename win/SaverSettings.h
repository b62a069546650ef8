#pragma once

#include <windows.h>

namespace plimsek {

// The screen saver's settings dialog: the remembered drawing's name, a button
// that opens the same chooser as the information dialog's, OK and Cancel. OK
// stores a newly chosen drawing as the setting FileName, which the program and
// the screen saver both show; Cancel, the close box and Escape store nothing.
// Owned by `owner` when there is one. Returns once the dialog has closed.
void ShowSaverSettings(HWND owner);

} // namespace plimsek
