#include "MainWindow.h"

#include "About.h"
#include "AnimationClock.h"
#include "ErrorBox.h"
#include "FrameRenderer.h"
#include "FrameView.h"
#include "KeyRule.h"
#include "KeyboardFocus.h"
#include "LoadDrawing.h"
#include "PixelFormat.h"
#include "ProgramDir.h"
#include "ProgramFolder.h"
#include "Settings.h"
#include "SharedValues.h"
#include "WindowTitles.h"

#include <QCoreApplication>
#include <QDir>
#include <QExposeEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QOpenGLContext>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

namespace plimsek {

TfrmGL* frmGL = nullptr;

namespace {

constexpr QSize DesignSize(537, 408);

MainWindowKey KeyOf(int key) {
    switch (key) {
    case Qt::Key_Escape:
        return MainWindowKey::Escape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return MainWindowKey::Tab;
    default:
        return MainWindowKey::Other;
    }
}

} // namespace

TfrmGL::TfrmGL() {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(ApplyPixelFormat());
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(QStringView(MainWindowTitle).toString());
    // Only seen when the desktop refuses full screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect design(QPoint(), DesignSize);
        design.moveCenter(screen->geometry().center());
        setGeometry(design);
    }

    connect(&Timer1, &Timer::timeout, this, [this] {
        const bool ticked = RunHandler([this] { Timer1Timer(*this); }, ShowErrorBoxLater);
        // A reload that failed shows its error box, which asks for the keyboard
        // for this window when it closes.
        if (KeyboardAfterTick && ticked) AskForKeyboard(this);
        KeyboardAfterTick = false;
    });
    Timer1.start();
    FollowScreen(QGuiApplication::primaryScreen());
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* primary) {
        FollowScreen(primary);
        RunHandler([this] { FormResize(); });
    });
    // When the desktop session ends, Windows announces aboutToQuit from inside
    // the event loop and then ends the process before the window is destroyed.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { FormDestroy(); });

    RunHandler([this] { FormCreate(); });
}

TfrmGL::~TfrmGL() {
    FormDestroy();
}

QSurfaceFormat TfrmGL::ApplyPixelFormat() {
    return AnimationPixelFormat();
}

void TfrmGL::FormCreate() {
    // The real path, so a symlink to the program still finds its data files.
    ProgramDir =
        ProgramDirOf(QDir::toNativeSeparators(
                         QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()),
                     QDir::separator());
    // A failed read or load is shown and creation goes on, so that a drawing
    // chosen later in the dialog still has a full-screen context to show on.
    const bool nameRead =
        RunHandler([] { DrawingFileName = ReadDrawingFileName().toStdU16String(); });
    // The pointer stays for a read that failed: nothing is shown to hide it
    // for, and the user may need it to answer what comes next.
    if (nameRead) {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        PointerHidden = true;
        RunHandler([] { LoadDrawing(DrawingPath()); });
    }
    MakeRenderingContext();
    PlaceFullScreen();
}

void TfrmGL::MakeRenderingContext() {
    create();
    GLContext = std::make_unique<QOpenGLContext>();
    GLContext->setFormat(requestedFormat());
    // Without a context nothing is drawn; the program itself still runs.
    if (GLContext->create() && GLContext->makeCurrent(this))
        KeepPictureOf(GLContext.get(), Picture);
}

void TfrmGL::PlaceFullScreen() {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) return;
    if (screen() != primary) setScreen(primary);
    if (geometry() != primary->geometry()) setGeometry(primary->geometry());
    // With a fractional scale factor (1.5) no size in Qt's units is the
    // screen's: 683 units make 1025 pixels of a 1024-pixel screen. With no
    // window manager to size it, the window is given the screen's pixels itself.
    QPlatformWindow* native = handle();
    if (native != nullptr && QGuiApplication::platformName() == QLatin1String("xcb") &&
        native->geometry() != primary->handle()->geometry()) {
        native->setGeometry(primary->handle()->geometry());
        native->setWindowState(windowStates()); // which the call above has cleared
    }
    // Wayland places windows itself: only the full-screen state gets it there.
    if (!windowStates().testFlag(Qt::WindowFullScreen)) setWindowStates(Qt::WindowFullScreen);
}

// A screen switched to another mode changes size under the window; with no
// window manager to act on the full-screen state, nothing else makes the
// window cover the new size.
void TfrmGL::FollowScreen(QScreen* screen) {
    if (screen == nullptr) return;
    connect(screen, &QScreen::geometryChanged, this, [this, screen] {
        if (screen == QGuiApplication::primaryScreen()) RunHandler([this] { FormResize(); });
    });
}

void TfrmGL::FormResize() {
    PlaceFullScreen();
    ApplyProjection();
}

void TfrmGL::ApplyProjection() {
    // Before the first exposure a Wayland compositor has not configured the
    // surface yet, and anything presented on it then ends the connection; the
    // first exposure sets the projection instead.
    if (!isExposed()) return;
    if (!GLContext || !GLContext->isValid() || handle() == nullptr) return;
    // On the surface as it is now (see FormPaint in render/).
    if (!GLContext->makeCurrent(this)) return;

    // The frame buffer is as large as the window is in the window system's pixels.
    const QSize pixels = handle()->geometry().size() * handle()->devicePixelRatio();
    SetFrameView(pixels.width(), pixels.height());
    requestUpdate();
}

void TfrmGL::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    FollowKeyRule(
        KeyOf(key), modifiers.testFlag(Qt::ControlModifier), [this] { close(); },
        [this] { ShowInformationDialog(); });
}

void TfrmGL::ShowInformationDialog() {
    emit InformationDialogRequested();
    if (FormA == nullptr) return; // made after this window, gone before it
    // The dialog's clicks are handlers too: a failure shows in the error box.
    FormA->HandlerGuard = [](const std::function<void()>& handler) { RunHandler(handler); };
    // Kept above this full-screen window by the window manager.
    FormA->winId();
    FormA->windowHandle()->setTransientParent(this);

    FormA->ButtonPlimsek->setVisible(true);
    HelpFileName = (ProgramDir + QStringView(HelpDocumentName).toString()).toStdU16String();
    FormA->LabelTitle->setText(QStringView(InformationTitle).toString());
    FormA->ShowModal();
    // Back to the drawing, which Escape ends; after the reload the dialog asked
    // for, if it did, so as not to be put up again while that reload's error
    // box comes up over it.
    if (ReloadRequested)
        KeyboardAfterTick = true;
    else
        AskForKeyboard(this);
}

void TfrmGL::FormClick() {}

void TfrmGL::FormPaint() {
    // A closed window has lost its surface while the timer may still tick once;
    // one not exposed yet may not be presented on (see ApplyProjection).
    if (handle() == nullptr || !isExposed()) return;
    plimsek::FormPaint(GLContext.get(), this, Picture);
}

void TfrmGL::FormDestroy() {
    if (Destroyed) return; // once, whichever way the program ends
    Destroyed = true;
    Timer1.stop();
    if (GLContext) GLContext->doneCurrent();
    GLContext.reset();
    destroy();
    if (PointerHidden) QGuiApplication::restoreOverrideCursor();
    PointerHidden = false;
    RunHandler([] { WriteDrawingFileName(QString::fromStdU16String(DrawingFileName)); });
}

bool TfrmGL::event(QEvent* event) {
    // Ifs, not a switch: of Qt's many event types only these two are ours, and
    // the compiler asks a switch over an enumeration to name every value.
    if (event->type() == QEvent::UpdateRequest) {
        Picture.ShowWhole(); // asked for by the window system, not by a tick
        RunHandler([this] { FormPaint(); });
        return true;
    }
    if (event->type() == QEvent::Close) {
        // The platform window goes with the close; no context may stay current on it.
        if (GLContext) GLContext->doneCurrent();
        const bool handled = QWindow::event(event);
        // The main window's end is the program's end, whatever else is open.
        if (event->isAccepted()) QCoreApplication::quit();
        return handled;
    }
    return QWindow::event(event);
}

void TfrmGL::exposeEvent(QExposeEvent*) {
    if (!isExposed()) return;
    Picture.ShowWhole();
    RunHandler([this] {
        ApplyProjection();
        FormPaint();
    });
}

void TfrmGL::resizeEvent(QResizeEvent*) {
    RunHandler([this] { FormResize(); });
}

void TfrmGL::keyPressEvent(QKeyEvent* event) {
    RunHandler([this, event] { FormKeyDown(event->key(), event->modifiers()); });
}

void TfrmGL::mouseReleaseEvent(QMouseEvent*) {
    RunHandler([this] { FormClick(); });
}

} // namespace plimsek
