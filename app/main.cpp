#include "MainWindow.h"
#include "TerminationSignals.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[]) {
    using namespace plimsek;

    QApplication application(argc, argv);
    auto mainWindow = std::make_unique<TfrmGL>();
    frmGL = mainWindow.get();
    // The information dialog is created here, hidden, after the main window.

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::Received, frmGL, &QWindow::close);

    frmGL->show();
    const int result = QApplication::exec();

    // The dialog is destroyed here, before the main window.
    frmGL = nullptr;
    mainWindow.reset();
    return result;
}
