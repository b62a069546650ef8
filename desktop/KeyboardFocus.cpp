#include "KeyboardFocus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>

#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

namespace plimsek {

namespace {

// Long enough for a compositor that does hand the keyboard on to have done so.
constexpr int CompositorsTurn = 150; // ms
// Longer than a compositor takes to put a window up again and make it active.
constexpr int PresentingAtMost = 1000; // ms

// Set on a window from its presentation anew until it is active again.
constexpr char Presenting[] = "plimsekPresentingAnew";

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A surface mapped anew is given the keyboard.
void PresentAnew(QWindow& window) {
    if (&window == QGuiApplication::modalWindow()) {
        // Hiding the window would end its modal loop; its platform window alone
        // is taken down and put up again.
        window.handle()->setVisible(false);
        window.handle()->setVisible(true);
        return;
    }
    // Qt asks nothing of a surface mapped anew: the states (full screen) are
    // asked for again.
    const Qt::WindowStates states = window.windowStates();
    window.hide();
    // Qt tells the window it is no longer exposed through its event queue; until
    // then a frame drawn on the new surface would come before the compositor has
    // configured it, which ends the connection.
    QWindowSystemInterface::flushWindowSystemEvents();
    window.setProperty(Presenting, true);
    const auto done = std::make_shared<QMetaObject::Connection>();
    const auto presented = [&window, done] {
        window.setProperty(Presenting, false);
        QObject::disconnect(*done);
    };
    *done = QObject::connect(&window, &QWindow::activeChanged, &window, [&window, presented] {
        if (window.isActive()) presented();
    });
    QTimer::singleShot(PresentingAtMost, &window, presented);
    window.show();
    window.setWindowStates(Qt::WindowNoState);
    window.setWindowStates(states);
}

} // namespace

void AskForKeyboard(QWindow* window, std::function<void()> presented) {
    if (window == nullptr || !window->isVisible()) return;
    window->requestActivate();
    // Qt on Wayland can only ask through the activation protocol, which not
    // every compositor has; weston's shells, for one, leave the keyboard with
    // no window when a dialog over the drawing closes.
    if (!OnWayland()) return;
    QTimer::singleShot(CompositorsTurn, window, [window, presented = std::move(presented)] {
        if (!window->isVisible() || window->handle() == nullptr ||
            QGuiApplication::focusWindow() != nullptr)
            return;
        // A box that came up meanwhile (a failed reload's) takes the keyboard
        // itself, and asks for it back for this window when it closes.
        const QWindow* modal = QGuiApplication::modalWindow();
        if (modal != nullptr && modal != window) return;
        PresentAnew(*window);
        if (presented) presented();
    });
}

void WaitUntilOnScreen(QWindow* window) {
    if (window == nullptr || !window->isVisible()) return;
    // Weston's desktop shell raises a full-screen window above its boxes each
    // time it reconfigures it, until it has made it active.
    const QDeadlineTimer deadline(PresentingAtMost);
    while ((!window->isExposed() || window->property(Presenting).toBool()) &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace plimsek
