// A Wayland client for tst_wayland: a window of its own that the compositor
// gives the keyboard to when it maps it, which then asks for the keyboard as
// the program does when a box over its window has closed. A window that has
// the keyboard already must be left as it is, its one surface kept. Exits 0
// when it was, else 1 with what happened on standard error.

#include "KeyboardFocus.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>

namespace {

// Long past the moment AskForKeyboard would present the window anew.
constexpr int Settle = 1500;    // ms
constexpr int MapBound = 20000; // ms, for a busy machine

class Probe : public QRasterWindow {
public:
    int unexposed = 0; // times the window lost its surface on screen

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::black);
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Expose && !isExposed()) ++unexposed;
        return QRasterWindow::event(event);
    }
};

int Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return Fail("not on Wayland");
    Probe window;
    window.resize(200, 150);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (QGuiApplication::focusWindow() != &window) {
        if (clock.elapsed() > MapBound) return Fail("the compositor gave the window no keyboard");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    bool presented = false;
    int hidden = 0;
    QObject::connect(&window, &QWindow::visibilityChanged, [&](QWindow::Visibility v) {
        if (v == QWindow::Hidden) ++hidden;
    });
    const int unexposedBefore = window.unexposed;
    plimsek::AskForKeyboard(&window, [&] { presented = true; });
    // Not the application's quit, which closes its windows.
    QEventLoop settling;
    QTimer::singleShot(Settle, &settling, &QEventLoop::quit);
    settling.exec();

    if (presented) return Fail("presented anew");
    if (hidden > 0) return Fail("hidden and shown again");
    if (window.unexposed != unexposedBefore) return Fail("its surface was taken down");
    if (QGuiApplication::focusWindow() != &window) return Fail("the keyboard went elsewhere");
    return 0;
}
