#pragma once

#include "AnimationHost.h"
#include "KeptPicture.h"
#include "Timer.h"

#include <QWindow>

#include <memory>

class QOpenGLContext;

namespace plimsek {

class X11Host;

// The display mode's window: the main program's animation, frame for frame,
// in a window of its own or inside a host's window, whose size it follows.
// It takes no input, no focus and no pointer, and remembers nothing.
class SaverWindow : public QWindow, public AnimationHost {
    Q_OBJECT

public:
    // A null host gives an ordinary window of its own.
    explicit SaverWindow(X11Host* host);
    ~SaverWindow() override;

    void Start();

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The main window's first pace, until the first tick sets its own.
    static constexpr int DesignInterval = 200;

    void FitTo(QSize hostSize);
    void FormResize();
    void FormPaint();

    void SetTimerInterval(int milliseconds) override { Timer1.setInterval(milliseconds); }
    void PaintFrame() override { FormPaint(); }
    // Only the dialog asks for that, and the display mode has none.
    void CloseMainWindow() override {}

    X11Host* Host;
    Timer Timer1{DesignInterval};
    std::unique_ptr<QOpenGLContext> GLContext;
    KeptPicture Picture; // what the frames so far have drawn, in GLContext
};

} // namespace plimsek
