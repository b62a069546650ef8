#pragma once

#include <windows.h>

namespace plimsek {

// A program's only loop, until WM_QUIT: the dialogs, the chooser and the
// error boxes run theirs inside its handlers. Gives the status PostQuitMessage set.
inline int RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace plimsek
