#include "KeyboardFocus.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

namespace plimsek {

namespace {

// Long enough for a compositor that does hand the keyboard on to have done so.
constexpr int CompositorsTurn = 150; // ms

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
        // A box that came up meanwhile takes the keyboard itself, and asks for
        // it back for this window when it closes.
        const QWindow* modal = QGuiApplication::modalWindow();
        if (modal != nullptr && modal != window) return;
        PresentAnew(*window);
        if (presented) presented();
    });
}

} // namespace plimsek
