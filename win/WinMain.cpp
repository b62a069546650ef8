#include "About.h"
#include "MainWindow.h"
#include "MessageLoop.h"

#include <windows.h>

#include <memory>

// The program reads no command line.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace plimsek;

    auto mainWindow = std::make_unique<TfrmGL>();
    // Without a window there is nothing to end the loop: no program to run.
    if (mainWindow->Handle() == nullptr) return 1;
    frmGL = mainWindow.get();
    // The information dialog, hidden, after the main window; its FormCreate runs now.
    auto formA = std::make_unique<TFormA>();
    FormA = formA.get();

    frmGL->Show();
    const int result = RunMessageLoop();

    // The dialog goes first, then the main window, which writes the setting.
    FormA = nullptr;
    formA.reset();
    frmGL = nullptr;
    mainWindow.reset();
    return result;
}
