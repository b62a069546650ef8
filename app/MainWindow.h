#pragma once

#include "AnimationHost.h"
#include "KeptPicture.h"
#include "Timer.h"

#include <QSurfaceFormat>
#include <QWindow>

#include <memory>

class QOpenGLContext;
class QScreen;

namespace plimsek {

// The full-screen window the drawing is animated on. Its handlers are the
// program's lifecycle: FormCreate takes the pointer and the rendering context,
// FormDestroy gives them back and remembers the drawing.
class TfrmGL : public QWindow, public AnimationHost {
    Q_OBJECT

public:
    TfrmGL();  // runs FormCreate
    ~TfrmGL(); // runs FormDestroy

    // Double-buffered, compatibility profile for immediate-mode line strips,
    // no depth or stencil buffer.
    static QSurfaceFormat ApplyPixelFormat();

    Timer& AnimationTimer() { return Timer1; }
    QOpenGLContext* RenderingContext() const { return GLContext.get(); }

    // Where every key but Escape and Tab ends up.
    void ShowInformationDialog();

signals:
    // Emitted each time the information dialog is about to be shown.
    void InformationDialogRequested();

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int DesignInterval = 200; // ms until the first tick sets the pace

    void FormCreate();
    void FormResize();
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FormClick();
    void FormDestroy();
    void FormPaint();

    void MakeRenderingContext();
    void PlaceFullScreen();
    void FollowScreen(QScreen* screen);
    void ApplyProjection(); // viewport and matrices for the window's size

    void SetTimerInterval(int milliseconds) override { Timer1.setInterval(milliseconds); }
    void PaintFrame() override { FormPaint(); }
    void CloseMainWindow() override { close(); }

    Timer Timer1{DesignInterval};
    std::unique_ptr<QOpenGLContext> GLContext;
    KeptPicture Picture; // what the frames so far have drawn, in GLContext
    bool PointerHidden = false;
    bool KeyboardAfterTick = false; // the keyboard is asked for after the next tick
    bool Destroyed = false;
};

// The program's main window, from start-up to exit.
extern TfrmGL* frmGL;

} // namespace plimsek
