#include "ErrorBox.h"
#include "MainWindow.h"
#include "Projection.h"
#include "ReadBack.h"
#include "Settings.h"
#include "SharedStandardIcons.h"
#include "SharedState.h"
#include "SharedValues.h"
#include "Tables.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <qopengl.h>

#include <functional>
#include <memory>
#include <optional>

using namespace plimsek;

namespace {

const QString Square = QStringLiteral(FIXTURES "/square.dxf");

// Worked out on each call from GenericConfigLocation, which follows XDG_CONFIG_HOME on Linux, so
// it lies in the temporary folder that main puts there.
QString SettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velmar/Plimsek.conf");
}

// Leaves exactly one stored value for the next TfrmGL to read; with no name,
// a folder where the settings file should be.
void StoreSetting(const QString& name, const QVariant& value) {
    // The path may hold a folder from an earlier nameless call or an ordinary file. Each of these
    // two lines clears one kind and does nothing to the other.
    QDir(SettingsFile()).removeRecursively();
    QFile::remove(SettingsFile());
    if (name.isEmpty()) {
        QDir().mkpath(SettingsFile());
        return;
    }
    // The value reaches the disk when this local object is destroyed on return, so a window
    // constructed right after the call finds it.
    QSettings stored(SettingsFile(), QSettings::IniFormat);
    stored.setValue(name, value);
}

// Opens the file anew for each question, and gives an invalid QVariant when the name is not
// stored.
QVariant StoredSetting(const QString& name) {
    return QSettings(SettingsFile(), QSettings::IniFormat).value(name);
}

// What the error box showed before the test closed it.
struct SeenBox {
    // Counts all boxes seen, while the other fields describe the latest one. Their defaults differ
    // from what the tests expect (no icon, not modal, blank pointer, not active), so a field that
    // was not filled in fails its check.
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    QWindow* owner = nullptr;
    Qt::CursorShape pointer = Qt::BlankCursor; // the application's pointer over it
    bool active = false;                       // had the keyboard focus
};

// How many ErrorBoxClosers are about: the boxes are theirs then.
int Closers = 0;

// Closes every error box that opens from now on with its OK button, after
// `whileOpen` has run with the box on screen.
class ErrorBoxCloser : public QObject {
public:
    // Must exist before the code that opens the box: the box holds up its caller, and only this
    // timer, fired by the box's own event loop, gets to press OK.
    explicit ErrorBoxCloser(std::function<void()> whileOpen = {})
        : WhileOpen(std::move(whileOpen)) {
        // From here until the destructor, UnexpectedErrorBoxes leaves boxes alone. A count rather
        // than a flag keeps that right if two closers overlap.
        ++Closers;
        connect(&Poll, &QTimer::timeout, this, &ErrorBoxCloser::Look);
        Poll.start(20);
    }
    ~ErrorBoxCloser() override { --Closers; }
    SeenBox Seen;

private:
    // Records a visible box, lets WhileOpen run and then clicks OK. It can be entered again before
    // it returns, for both the wait for the focus and WhileOpen may process events and so fire
    // Poll.
    void Look() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible() || Handled.contains(box)) continue;
            // Noted before anything below waits, or a nested call would count the same box again
            // and click it while WhileOpen is still running.
            Handled.append(box);
            ++Seen.count;
            Seen.title = box->windowTitle();
            Seen.text = box->text();
            Seen.icon = box->icon();
            Seen.buttons = box->standardButtons();
            Seen.modality = box->windowModality();
            // The window handle exists because only visible boxes get this far. The owner is null
            // for a box that was not tied to another window.
            Seen.owner = box->windowHandle()->transientParent();
            // The main window hides the pointer through an application-wide override, which would
            // hide it over the box too. No override at all counts as the ordinary arrow.
            const QCursor* pointer = QGuiApplication::overrideCursor();
            Seen.pointer = pointer != nullptr ? pointer->shape() : Qt::ArrowCursor;
            // There is no window manager here to give it the focus.
            Seen.active = QTest::qWaitFor([box] { return box->isActiveWindow(); }, 2000);
            // Comes before the click, so what it measures happens while the box is still open.
            if (WhileOpen) WhileOpen();
            box->button(QMessageBox::Ok)->click();
        }
    }
    std::function<void()> WhileOpen;
    QTimer Poll;
    QList<QMessageBox*> Handled;
};

// A box no check waits for (a drawing that fails to load where it should not)
// would wait for a click that never comes: it fails the running test with
// its text and is closed, so the run goes on.
class UnexpectedErrorBoxes : public QObject {
public:
    // Polls for as long as the test object lives, more slowly than a closer does, and stands back
    // while a closer is about.
    UnexpectedErrorBoxes() {
        connect(&Poll, &QTimer::timeout, this, [] {
            if (Closers > 0) return;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box == nullptr || !box->isVisible()) continue;
                // qFail only records the failure and does not leave the test function, which may
                // be stuck behind the box. The click below is what lets it continue.
                QTest::qFail(qPrintable(QStringLiteral("an error box: ") + box->text()), __FILE__,
                             __LINE__);
                box->button(QMessageBox::Ok)->click();
            }
        });
        Poll.start(50);
    }

private:
    QTimer Poll;
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    UnexpectedErrorBoxes unexpected;
    std::optional<test::SharedState> state;

private slots:
    void init() {
        state.emplace();
        StoreSetting(QStringLiteral("FileName"), Square);
    }
    void cleanup() { state.reset(); }

    // The title is the part before the first full stop, with its first letter as it stands and the
    // rest in lower case: "PLIMSEK.EXE" is cut to "PLIMSEK" and becomes "Plimsek".
    void titleOfTheErrorBox_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::newRow("as built") << "Plimsek"
                                  << "Plimsek";
        QTest::newRow("Windows name") << "PLIMSEK.EXE"
                                      << "Plimsek";
        // The first letter is not raised to a capital; only the S further in changes.
        QTest::newRow("first letter kept") << "plimSek"
                                           << "plimsek";
        QTest::newRow("up to the first full stop") << "Saver.Bin.exe"
                                                   << "Saver";
        // Lower case must work beyond ASCII too.
        QTest::newRow("Cyrillic") << "ХРАНИТЕЛЬ.exe"
                                  << "Хранитель";
        // Nothing stands before the first full stop, so the title is empty.
        QTest::newRow("starts with a full stop") << ".hidden"
                                                 << "";
    }
    void titleOfTheErrorBox() {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitleOf(fileName), title);
    }

    // Each load of an icon gets pixmaps of its own in Qt's pixmap cache, kept
    // until the cache is full: every error box's OK button used to add one.
    void standardIconsAreLoadedOnce() {
        // Equal cache keys mean that both calls gave the same icon data, not two loads that look
        // alike. The later checks guard the other side: a different icon or layout direction must
        // not be answered with an icon kept for another.
        const SharedStandardIcons style;
        const QIcon first = style.standardIcon(QStyle::SP_DialogOkButton, nullptr, nullptr);
        QVERIFY(!first.isNull());
        QCOMPARE(style.standardIcon(QStyle::SP_DialogOkButton, nullptr, nullptr).cacheKey(),
                 first.cacheKey());
        QVERIFY(style.standardIcon(QStyle::SP_MessageBoxCritical, nullptr, nullptr).cacheKey() !=
                first.cacheKey());
        // A back arrow points the other way in a right-to-left layout, so the direction of the
        // widget passed in has to count when an icon is looked up.
        QWidget rightToLeft;
        rightToLeft.setLayoutDirection(Qt::RightToLeft);
        QVERIFY(style.standardIcon(QStyle::SP_ArrowBack, nullptr, &rightToLeft).cacheKey() !=
                style.standardIcon(QStyle::SP_ArrowBack, nullptr, nullptr).cacheKey());
    }

    void coversThePrimaryScreen() {
        TfrmGL window;
        QCOMPARE(window.AnimationTimer().interval(), 200); // until the first tick sets the pace
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(window.geometry(), screen);
        QCOMPARE(window.mapToGlobal(QPoint(0, 0)), screen.topLeft());
        QVERIFY(window.windowStates().testFlag(Qt::WindowFullScreen));
        QVERIFY(window.flags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(window.title(), QStringLiteral("Tandrel"));
        QCOMPARE(QString::fromStdU16String(DrawingFileName), Square);
        QCOMPARE(PointCount, 6);

        QVERIFY(window.AnimationTimer().isActive());
        // Qt's default coarse timer may be off by about 5 percent of its interval; the animation
        // asks for the precise kind.
        QCOMPARE(window.AnimationTimer().timerType(), Qt::PreciseTimer);
        QVERIFY(QGuiApplication::overrideCursor() != nullptr);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);

        QOpenGLContext* context = window.RenderingContext();
        QVERIFY(context != nullptr && context->isValid());
        // The window leaves its context current, which is what lets other tests here call OpenGL
        // functions directly.
        QCOMPARE(QOpenGLContext::currentContext(), context);
        QVERIFY(context->format().swapBehavior() != QSurfaceFormat::SingleBuffer);
    }

    // A window that covered the picture and went leaves the whole frame on
    // the screen again, though no tick has drawn since: ticks put only what
    // they add on the screen, an exposure all of it.
    void anExposureShowsTheWholeFrameAgain() {
        TfrmGL window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(DrawProgress, 6); // the whole square, at a tick of the running timer
        window.AnimationTimer().stop();
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->geometry();
        auto shown = [&] {
            return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        };
        const QImage before = shown();
        QVERIFY(test::CountWhite(before) > 0);
        {
            QWidget cover;
            cover.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            cover.setGeometry(area);
            QPalette red;
            red.setColor(QPalette::Window, Qt::red);
            cover.setPalette(red);
            cover.setAutoFillBackground(true);
            cover.show();
            QVERIFY(QTest::qWaitForWindowExposed(&cover));
            QTRY_VERIFY(test::CountWhite(shown()) == 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown() == before, 10000);
    }

    void snapsBackAfterResize() {
        TfrmGL window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window may be resized for a moment; the check retries while events are processed
        // until it covers the screen again.
        window.setGeometry(100, 50, 300, 200);
        QTRY_COMPARE(window.geometry(), QGuiApplication::primaryScreen()->geometry());
    }

    void projectionFollowsTheShape_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("halfWidth");
        QTest::addColumn<double>("halfHeight");
        QTest::newRow("1024x768") << 1024 << 768 << 5.0 * 1024 / 768 << 5.0;
        QTest::newRow("768x1024") << 768 << 1024 << 5.0 << 5.0 * 1024 / 768;
        QTest::newRow("square") << 600 << 600 << 5.0 << 5.0;
        QTest::newRow("one pixel high") << 1920 << 1 << 9600.0 << 5.0;
        // A window being made can report an empty side; the box stays finite.
        QTest::newRow("no height") << 640 << 0 << 3200.0 << 5.0;
        QTest::newRow("no width") << 0 << 480 << 5.0 << 2400.0;
    }
    void projectionFollowsTheShape() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, halfWidth);
        QFETCH(double, halfHeight);
        const OrthoBox box = ProjectionFor(width, height);
        QCOMPARE(box.left, -halfWidth);
        QCOMPARE(box.right, halfWidth);
        QCOMPARE(box.bottom, -halfHeight);
        QCOMPARE(box.top, halfHeight);
        QCOMPARE(box.nearZ, -5.0);
        QCOMPARE(box.farZ, 5.0);
    }

    // The matrices the window really set up on its context.
    void windowSetsViewportAndMatrices() {
        TfrmGL window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(QOpenGLContext::currentContext(), window.RenderingContext());
        // OpenGL's viewport counts device pixels, whereas the window's size is in Qt's scaled
        // units, so on a scaled screen the two differ by this ratio.
        const qreal ratio = window.devicePixelRatio();
        const int w = qRound(window.width() * ratio);
        const int h = qRound(window.height() * ratio);

        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        QCOMPARE(viewport[2], w);
        QCOMPARE(viewport[3], h);

        const OrthoBox box = ProjectionFor(w, h);
        GLdouble projection[16];
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        // An orthographic matrix holds 2 / width at index 0 and 2 / height at index 5. At 1024x768
        // the box is 13.33 wide, which gives 0.15.
        QVERIFY(qAbs(projection[0] - 2 / (box.right - box.left)) < 1e-6);
        QVERIFY(qAbs(projection[5] - 2 / (box.top - box.bottom)) < 1e-6);
        // Depth runs from -5 to 5, so this entry is -2 / 10. Indices 12 and 13 hold the shift,
        // which is zero because the box is symmetric about the origin.
        QVERIFY(qAbs(projection[10] - -0.2) < 1e-6);
        QVERIFY(qAbs(projection[12]) < 1e-6 && qAbs(projection[13]) < 1e-6);
        // On the usual test screen the shorter side spans -5..5.
        if (w == 1024 && h == 768) QVERIFY(qAbs(projection[0] - 0.15) < 1e-6);

        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        QCOMPARE(mode, GL_MODELVIEW);
        GLdouble modelView[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        // In a 4x4 matrix stored as 16 numbers the diagonal lies at 0, 5, 10 and 15, the multiples
        // of 5, so this checks for the identity.
        for (int i = 0; i < 16; ++i)
            QCOMPARE(modelView[i], i % 5 == 0 ? 1.0 : 0.0);
    }

    void keysReachTheDialog_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("dialogs");
        const int none = Qt::NoModifier;
        QTest::newRow("letter") << int(Qt::Key_A) << none << 1;
        QTest::newRow("Enter") << int(Qt::Key_Return) << none << 1;
        QTest::newRow("arrow") << int(Qt::Key_Left) << none << 1;
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << 1;
        QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Alt alone") << int(Qt::Key_Alt) << int(Qt::AltModifier) << 1;
        QTest::newRow("F10") << int(Qt::Key_F10) << none << 1;
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+Shift+Tab")
            << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1;
        // Tab and Shift+Tab are the keys that must not ask for the dialog, though both do once
        // Ctrl is held.
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << 0;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 0;
    }
    void keysReachTheDialog() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, dialogs);
        TfrmGL window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy shown(&window, &TfrmGL::InformationDialogRequested);
        // One event each, as the window system delivers them; QTest would press
        // the modifiers first, and each of those is a key of its own.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers));
        // sendEvent returns only after the window has handled the event, so the count is final
        // without waiting. It is taken after press and release together, so a key that asked on
        // both would show as 2.
        QCoreApplication::sendEvent(&window, &press);
        QCoreApplication::sendEvent(&window, &release);
        QCOMPARE(shown.count(), dialogs);
        QVERIFY(window.isVisible());
    }

    void clicksDoNothing() {
        TfrmGL window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy shown(&window, &TfrmGL::InformationDialogRequested);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(500, 300));
        QCOMPARE(shown.count(), 0);
        QVERIFY(window.isVisible());
    }

    void escapeEndsTheProgramAndRemembersTheDrawing() {
        // Held by pointer so that the test can destroy the window at a chosen moment and look at
        // the settings before and after.
        auto window = std::make_unique<TfrmGL>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Changed after the window has loaded Square, so finding this name in the settings proves
        // that the current value was written at the end and not the one read at the start.
        DrawingFileName = u"/somewhere/else.dxf";

        bool timedOut = false;
        // exec() below does not return until the program ends, so the key press has to come from a
        // timer inside that loop.
        QTimer::singleShot(100, window.get(),
                           [&] { QTest::keyClick(window.get(), Qt::Key_Escape); });
        QTimer::singleShot(10000, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
        QVERIFY(!window->isVisible());
        // Released and written as the loop ends, for the desktop may end the
        // process there (Windows does at the end of a session)...
        QCOMPARE(StoredSetting(QStringLiteral("FileName")).toString(),
                 QStringLiteral("/somewhere/else.dxf"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(QOpenGLContext::currentContext(), nullptr);
        // ...and only then: destroying the window writes nothing more.
        DrawingFileName = u"/not/written.dxf";
        window.reset();
        QCOMPARE(StoredSetting(QStringLiteral("FileName")).toString(),
                 QStringLiteral("/somewhere/else.dxf"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void quitRequestClosesTheWindowAtTheNextTick() {
        auto window = std::make_unique<TfrmGL>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Setting the flag does nothing by itself; a tick has to notice it, hence the wait.
        QuitRequested = true;
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 2000);
        window.reset();
        QCOMPARE(StoredSetting(QStringLiteral("FileName")).toString(), Square);
    }

    // A failed read or first load is shown, and the window still gets its
    // context and full screen, so a drawing chosen later shows.
    void creationFailureShowsTheBoxAndDrawingGoesOn_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fileName");
        // Hidden once the name is read; a read that failed leaves it shown.
        QTest::addColumn<bool>("pointerHidden");
        QTest::newRow("missing drawing")
            << "Filename" << QVariant(QStringLiteral(FIXTURES "/absent.dxf")) << "File not found."
            << QStringLiteral(FIXTURES "/absent.dxf") << true;
        const QString unconvertible = QStringLiteral(FIXTURES "/") + QChar(0xD800) + ".dxf";
        QTest::newRow("name with a lone surrogate") << "Filename" << QVariant(unconvertible)
                                                    << "Invalid filename." << unconvertible << true;
        const QString lowSurrogate = QStringLiteral(FIXTURES "/") + QChar(0xDC00) + ".dxf";
        QTest::newRow("name with a lone trail surrogate")
            << "Filename" << QVariant(lowSurrogate) << "Invalid filename." << lowSurrogate << true;
        QTest::newRow("setting of the wrong type")
            << "Filename" << QVariant(QByteArray("binary")) << "Invalid data type for 'Filename'"
            << QString() << false;
        // The same for a store that is there but cannot be read.
        QTest::newRow("a folder in the settings file's place")
            << QString() << QVariant() << "Failed to get data for 'Filename'" << QString() << false;
    }
    void creationFailureShowsTheBoxAndDrawingGoesOn() {
        QFETCH(QString, name);
        QFETCH(QVariant, stored);
        QFETCH(QString, text);
        QFETCH(QString, fileName);
        QFETCH(bool, pointerHidden);
        StoreSetting(name, stored);
        // Away from the box, where focus that follows the pointer would not find it.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().topLeft());
        ErrorBoxCloser closer;
        TfrmGL window;
        QCOMPARE(closer.Seen.count, 1);
        QCOMPARE(closer.Seen.text, text);
        QCOMPARE(closer.Seen.title, ApplicationTitleOf(QStringLiteral("tst_mainwindow")));
        QCOMPARE(closer.Seen.icon, QMessageBox::Critical);
        QCOMPARE(closer.Seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(closer.Seen.modality, Qt::ApplicationModal);
        QCOMPARE(closer.Seen.pointer, Qt::ArrowCursor);
        QVERIFY(closer.Seen.active);
        QCOMPARE(QString::fromStdU16String(DrawingFileName), fileName);
        const QCursor* pointer = QGuiApplication::overrideCursor();
        QCOMPARE(pointer != nullptr && pointer->shape() == Qt::BlankCursor, pointerHidden);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.geometry(), QGuiApplication::primaryScreen()->geometry());
        QVERIFY(window.RenderingContext() != nullptr && window.RenderingContext()->isValid());

        DrawingFileName = Square.toStdU16String();
        ReloadRequested = true;
        QTRY_COMPARE(PointCount, 6);
        const QSize size = window.size() * window.devicePixelRatio();
        // The square's lower edge, at y = -2 drawing units, crosses the middle column.
        const int row = qRound(size.height() / 2.0 - 2 * size.height() / 10.0);
        test::FrameCapture capture(size);
        QVERIFY(capture.IsComplete());
        QTRY_VERIFY(test::IsWhite(capture.Read(), size.width() / 2, row));
        QVERIFY(test::IsBlack(capture.Read(), size.width() / 2, size.height() / 2));
    }

    // A failing tick stops that tick only: the box shows, ticks go on behind it.
    void failedReloadShowsTheBoxWhileTicksGoOn() {
        // Both start equal, so the comparison further down also fails if the callback never ran.
        std::int32_t progressAtOpen = -1;
        std::int32_t progressAfterWait = -1;
        // Runs inside the box's wait for an answer. DrawProgress can change during the 700 ms only
        // if the window's ticks still arrive behind the open box.
        ErrorBoxCloser closer([&] {
            progressAtOpen = DrawProgress;
            QTest::qWait(700);
            progressAfterWait = DrawProgress;
        });
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().topLeft());
        TfrmGL window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(closer.Seen.count, 0);

        // The empty u"" in front makes the whole joined literal UTF-16, although FIXTURES is a
        // plain string.
        DrawingFileName = u"" FIXTURES "/absent.dxf";
        ReloadRequested = true;
        // Look runs to its end within this wait, click included, so once the count is seen as 1
        // the other fields and both progress values are filled in too.
        QTRY_COMPARE(closer.Seen.count, 1);
        QCOMPARE(closer.Seen.text, QStringLiteral("File not found."));
        QCOMPARE(closer.Seen.owner, &window); // kept above the full-screen window
        QCOMPARE(closer.Seen.pointer, Qt::ArrowCursor);
        QVERIFY(closer.Seen.active);
        QVERIFY(progressAfterWait != progressAtOpen);
        // The request is cleared although the load failed, or each later tick would open another
        // box. The points of the earlier drawing stay in place.
        QVERIFY(!ReloadRequested);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        QCOMPARE(PointCount, 6);
        QVERIFY(window.isVisible());
        // Leaves time for further ticks, any of which would raise the count if the load were tried
        // again.
        QTest::qWait(400);
        QCOMPARE(closer.Seen.count, 1); // not retried
    }
};

int main(int argc, char* argv[]) {
    // Never the user's own settings.
    QTemporaryDir config;
    // Set before the application and the first window exist, since the settings path is derived
    // from it. The folder is declared first and so is removed last, after the test and the
    // application are gone.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication application(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
