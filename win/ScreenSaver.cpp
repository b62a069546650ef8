// Plimsek.scr, the screen saver: Plimsek's animation under Windows' screen
// saver protocol. The switch Windows gives (SaverSwitch.h) says which of its
// three jobs it does: full screen, the preview, or its settings.

#include "MessageLoop.h"
#include "PlimsekFolder.h"
#include "ProgramDir.h"
#include "SaverSettings.h"
#include "SaverSwitch.h"
#include "SaverWindow.h"

#include <windows.h>

namespace {

HWND WindowOf(std::uintptr_t number) {
    const HWND window = reinterpret_cast<HWND>(number);
    return number != 0 && IsWindow(window) ? window : nullptr;
}

// Until the user comes back, or the host window goes.
int ShowAnimation(HWND host) {
    plimsek::SaverWindow window(host);
    if (window.Handle() == nullptr) return 1;
    return plimsek::RunMessageLoop();
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace plimsek;
    using Mode = SaverSwitch::Mode;

    const SaverSwitch asked = ParseSaverSwitch(ArgumentsOf(GetCommandLineW()));
    // The default drawing is Plimsek's, wherever the saver itself is installed.
    ProgramDir = PlimsekFolder();
    switch (asked.mode) {
    case Mode::Run:
        return ShowAnimation(nullptr);
    case Mode::Preview: {
        // A preview without a window to draw into has nothing to do.
        const HWND host = WindowOf(asked.window);
        return host != nullptr ? ShowAnimation(host) : 1;
    }
    case Mode::Configure:
        ShowSaverSettings(WindowOf(asked.window));
        return 0;
    }
    return 0;
}
