#include "ErrorBox.h"

#include "ErrorText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

namespace plimsek {

namespace {

// The window the failure happened over; a full-screen window would otherwise
// cover a box that has no owner.
QWindow* OwnerWindow() {
    if (QWindow* focused = QGuiApplication::focusWindow()) return focused;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) return window;
    return nullptr;
}

} // namespace

QString ApplicationTitleOf(const QString& executableFileName) {
    const QString name = executableFileName.section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    return ApplicationTitleOf(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void ShowErrorBox(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                    QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok);
    // The other windows wait for the box; the event loop inside exec() keeps the
    // animation timer ticking behind it.
    box.setWindowModality(Qt::ApplicationModal);
    if (QWindow* owner = OwnerWindow()) {
        box.winId();
        box.windowHandle()->setTransientParent(owner);
    }
    box.exec();
}

void ShowErrorBoxLater(const std::string& message) {
    QTimer::singleShot(0, QCoreApplication::instance(), [message] { ShowErrorBox(message); });
}

} // namespace plimsek
