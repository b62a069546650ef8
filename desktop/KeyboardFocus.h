#pragma once

#include <functional>

class QWindow;

namespace plimsek {

// Asks for the keyboard for one of the program's windows once another of its
// windows that had it (the dialog, the chooser, an error box) has closed.
// Where the desktop leaves the keyboard with no window instead, as some
// Wayland shells do, the window is presented anew a moment later, which gives
// it the keyboard; `presented` then runs, for what the window must draw anew.
void AskForKeyboard(QWindow* window, std::function<void()> presented = {});

} // namespace plimsek
