#include "About.h"
#include "ErrorBox.h"
#include "MainWindow.h"
#include "NoDisplayExit.h"
#include "ProgramLock.h"
#include "Scaling.h"
#include "SharedStandardIcons.h"
#include "SharedValues.h"
#include "TerminationSignals.h"

#include <QApplication>

#include <memory>
#include <optional>

int main(int argc, char* argv[]) {
    using namespace plimsek;

    // The program reads no command line: not even Qt's own options reach Qt.
    int programNameOnly = argc > 0 ? 1 : 0;
    UseWholeDevicePixels();
    std::optional<NoDisplayExit> noDisplay(std::in_place);
    QApplication application(programNameOnly, argv);
    noDisplay.reset();
    QApplication::setStyle(new SharedStandardIcons);

    // Ready before the main window, so that a session ending while an error box
    // of its creation is open still ends the program the orderly way.
    TerminationSignals termination;
    bool terminating = false;
    QObject::connect(&termination, &TerminationSignals::Received, [&terminating] {
        terminating = true;
        // Nobody is left to click OK, and a box would stall the logout.
        ReportErrorsOnStandardError();
        QApplication::closeAllWindows(); // an error box or the dialog
        if (frmGL != nullptr) frmGL->close();
    });
    // Once a signal ends the program in order: plimsek-show, finding the lock
    // held, asks with SIGTERM and waits for the setting this run writes at exit.
    HoldProgramLock();

    auto mainWindow = std::make_unique<TfrmGL>();
    frmGL = mainWindow.get();
    // The information dialog, hidden, after the main window; its FormCreate runs now.
    auto formA = std::make_unique<TFormA>();
    FormA = formA.get();

    int result = 0;
    if (!terminating) {
        frmGL->show();
        result = QApplication::exec();
    }

    // The dialog goes first, then the main window, which writes the setting.
    FormA = nullptr;
    formA.reset();
    frmGL = nullptr;
    mainWindow.reset();
    return result;
}
