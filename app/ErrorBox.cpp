#include "ErrorBox.h"

#include "ErrorText.h"
#include "KeyboardFocus.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace plimsek {

namespace {

bool NobodyToAnswer = false;

// The window the failure happened over; a full-screen window would otherwise
// cover a box that has no owner.
QWindow* OwnerWindow() {
    if (QWindow* focused = QGuiApplication::focusWindow()) return focused;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) return window;
    return nullptr;
}

// A window manager need not give a new window the keyboard focus: one that
// prevents focus stealing keeps it where it was. So the box asks for it each
// time it is mapped; never when it is only uncovered, which would take the
// focus back from a window the user has turned to since.
class FocusWhenMapped : public QObject {
public:
    explicit FocusWhenMapped(QWidget& box) : Box(box) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Expose) return false;
        const bool exposed = Box.windowHandle()->isExposed();
        if (exposed && !WasExposed && !Box.isActiveWindow()) {
            Box.raise();
            Box.activateWindow();
        }
        WasExposed = exposed;
        return false;
    }

private:
    QWidget& Box;
    bool WasExposed = false;
};

// The pointer shows over the box, as over the dialog, even where the main
// window hides it.
class ArrowPointer {
public:
    ArrowPointer() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~ArrowPointer() { QGuiApplication::restoreOverrideCursor(); }
    ArrowPointer(const ArrowPointer&) = delete;
    ArrowPointer& operator=(const ArrowPointer&) = delete;
};

} // namespace

QString ApplicationTitleOf(const QString& executableFileName) {
    const QString name = executableFileName.section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    return ApplicationTitleOf(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void ShowErrorBox(const std::string& message) {
    const QString text = QString::fromStdString(ErrorBoxText(message));
    if (NobodyToAnswer) {
        std::fprintf(stderr, "%s: %s\n", ApplicationTitle().toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok);
    // The other windows wait for the box; the event loop inside exec() keeps the
    // animation timer ticking behind it.
    box.setWindowModality(Qt::ApplicationModal);
    box.winId();
    QWindow* owner = OwnerWindow();
    if (owner != nullptr) box.windowHandle()->setTransientParent(owner);
    FocusWhenMapped focus(box);
    box.windowHandle()->installEventFilter(&focus);
    {
        const ArrowPointer pointer;
        box.exec();
    }
    // The keyboard back to the window the box was over; should that window
    // have to be presented anew for it, its widgets paint themselves again.
    AskForKeyboard(owner, [owner] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->windowHandle() == owner) window->update();
    });
}

void ReportErrorsOnStandardError() {
    NobodyToAnswer = true;
}

void ShowErrorBoxLater(const std::string& message) {
    QTimer::singleShot(0, QCoreApplication::instance(), [message] { ShowErrorBox(message); });
}

} // namespace plimsek
