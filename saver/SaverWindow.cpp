#include "SaverWindow.h"

#include "AnimationClock.h"
#include "FrameRenderer.h"
#include "FrameView.h"
#include "PixelFormat.h"
#include "WindowTitles.h"
#include "X11Host.h"

#include <QEvent>
#include <QOpenGLContext>

namespace plimsek {

namespace {

constexpr QSize OwnWindowSize(640, 480);

} // namespace

SaverWindow::SaverWindow(X11Host* host) : Host(host) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(AnimationPixelFormat());
    if (Host == nullptr) {
        setTitle(QStringView(SaverWindowTitle).toString());
        resize(OwnWindowSize);
    } else {
        // The host takes the user's keys and pointer; this window lets them through.
        Qt::WindowFlags flags = Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
        // A window on the root is a top-level one: kept away from the window
        // manager and below every other, as drawing on the root would be.
        if (Host->IsRoot()) flags |= Qt::BypassWindowManagerHint | Qt::FramelessWindowHint;
        setFlags(flags);
        if (!Host->IsRoot()) setParent(Host->Window());
        FitTo(Host->Size());
        connect(Host, &X11Host::Resized, this, &SaverWindow::FitTo);
    }
    connect(&Timer1, &Timer::timeout, this, [this] { Timer1Timer(*this); });
}

SaverWindow::~SaverWindow() {
    Timer1.stop();
    if (GLContext) GLContext->doneCurrent();
    GLContext.reset();
    destroy();
}

void SaverWindow::Start() {
    create();
    if (Host != nullptr) Host->SetGuest(static_cast<std::uint32_t>(winId()));
    GLContext = std::make_unique<QOpenGLContext>();
    GLContext->setFormat(requestedFormat());
    // Without a context nothing is drawn; the animation still runs.
    if (GLContext->create() && GLContext->makeCurrent(this))
        KeepPictureOf(GLContext.get(), Picture);
    FormResize();
    show();
    if (Host != nullptr && Host->IsRoot()) lower();
    Timer1.start();
}

void SaverWindow::FitTo(QSize hostSize) {
    setGeometry(QRect(QPoint(0, 0), hostSize));
}

void SaverWindow::FormResize() {
    if (!GLContext || !GLContext->isValid() || handle() == nullptr) return;
    // On the surface as it is now: under a desktop that wants client-side
    // decorations the frame comes with show(), after the first makeCurrent.
    if (!GLContext->makeCurrent(this)) return;
    const qreal ratio = devicePixelRatio();
    SetFrameView(qRound(width() * ratio), qRound(height() * ratio));
    requestUpdate();
}

void SaverWindow::FormPaint() {
    // Nothing to show on before the window is mapped, or once it is gone.
    if (handle() == nullptr || !isExposed()) return;
    plimsek::FormPaint(GLContext.get(), this, Picture);
}

bool SaverWindow::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest) {
        Picture.ShowWhole(); // asked for by the window system, not by a tick
        FormPaint();
        return true;
    }
    return QWindow::event(event);
}

void SaverWindow::exposeEvent(QExposeEvent*) {
    Picture.ShowWhole();
    FormPaint();
}

void SaverWindow::resizeEvent(QResizeEvent*) {
    FormResize();
}

} // namespace plimsek
