// The dialog as the program uses it: shown by the real main window's key
// handler, its requests carried out by the real animation ticks.
#include "About.h"
#include "CloseModalsOnFailure.h"
#include "ErrorBox.h"
#include "MainWindow.h"
#include "ProgramDir.h"
#include "ReadBack.h"
#include "RecordingDesktop.h"
#include "Scaling.h"
#include "SharedState.h"
#include "SharedValues.h"
#include "Tables.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

using namespace plimsek;

namespace {

using test::RecordingDesktop;
using test::Title;

QString SettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velmar/Plimsek.conf");
}

QString StoredFileName() {
    return QSettings(SettingsFile(), QSettings::IniFormat)
        .value(QStringLiteral("FileName"))
        .toString();
}

// One polyline of `vertices` points from `from` to `to`, in DXF units.
void WriteLine(const QString& path, QPointF from, QPointF to, int vertices) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&file);
    out << "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\n0\n 66\n1\n";
    for (int i = 0; i < vertices; ++i) {
        const QPointF p = from + (to - from) * (double(i) / (vertices - 1));
        out << "  0\nVERTEX\n  8\n0\n 10\n" << p.x() << "\n 20\n" << p.y() << "\n";
    }
    out << "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";
}

// Which of the two test drawings the last frame shows: a horizontal line at
// y = -2 units ("old") or a vertical one at x = 3 units ("new").
enum class Shows { Nothing, Old, New, Both };

Shows Classify(test::FrameCapture& capture, QSize size) {
    const QImage frame = capture.Read();
    // The shorter side spans -5..5 units, the origin is in the middle.
    const double unit = std::min(size.width(), size.height()) / 10.0;
    const int oldRow = qRound(size.height() / 2.0 - 2 * unit);
    const int newColumn = qRound(size.width() / 2.0 + 3 * unit);
    int old = 0, fresh = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            if (!test::IsWhite(frame, x, y)) continue;
            const bool onOld = std::abs(y - oldRow) <= 3, onNew = std::abs(x - newColumn) <= 3;
            if (onOld && !onNew) ++old;
            if (onNew && !onOld) ++fresh;
        }
    if (old && fresh) return Shows::Both;
    return old ? Shows::Old : fresh ? Shows::New : Shows::Nothing;
}

// What the user sees of the error box, closed by the test as soon as it shows.
struct ErrorBoxWatch : QObject {
    int count = 0;
    QString text;
    std::function<void()> whileOpen;
    QTimer poll;
    ErrorBoxWatch() {
        connect(&poll, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                ++count;
                text = box->text();
                if (whileOpen) whileOpen();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(20);
    }
};

} // namespace

class TestDialogWiring : public QObject {
    Q_OBJECT

    QTemporaryDir drawings;
    QString oldDrawing, newDrawing;
    RecordingDesktop desktop;
    test::CloseModalsOnFailure closer;
    std::optional<test::SharedState> state;
    std::unique_ptr<TfrmGL> window;
    std::unique_ptr<TFormA> dialog;
    std::unique_ptr<test::FrameCapture> capture;

    // What the main window's last frame showed.
    Shows Frame() { return Classify(*capture, window->size() * window->devicePixelRatio()); }

    // Starts the program as its entry does: main window, then the hidden dialog.
    void Start() {
        QFile::remove(SettingsFile());
        QSettings(SettingsFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("FileName"), oldDrawing);
        // A start that goes wrong shows its error box from inside the window's
        // making, where nothing of the test runs to close it: closed here, and
        // told as the failure it is, it cannot hang the run.
        ErrorBoxWatch unexpected;
        window = std::make_unique<TfrmGL>();
        frmGL = window.get();
        dialog = std::make_unique<TFormA>();
        FormA = dialog.get();
        FormA->HandlerGuard = [](const std::function<void()>& handler) { RunHandler(handler); };
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY2(unexpected.count == 0,
                 qPrintable(QStringLiteral("error box at start: ") + unexpected.text));
        QCOMPARE(QString::fromStdU16String(DrawingFileName), oldDrawing);
        capture = std::make_unique<test::FrameCapture>(window->size() * window->devicePixelRatio());
        QVERIFY(capture->IsComplete());
    }

    // Ends it as its entry does: the dialog first, then the main window.
    void Stop() {
        // The capture gives its buffers back on the window's context, made current for that.
        if (capture && window->handle() && window->RenderingContext()->makeCurrent(window.get()))
            capture.reset();
        else
            (void)capture.release(); // the window and its buffers are gone already
        FormA = nullptr;
        dialog.reset();
        frmGL = nullptr;
        window.reset();
    }

    // Runs `after` at each animation tick, once the tick's own work is done.
    template <typename After> void OnEachTick(After after) {
        auto& timer = window->AnimationTimer();
        connect(&timer, &std::remove_reference_t<decltype(timer)>::timeout, this, after);
    }

    // Presses `key` on the main window and runs `act` while the dialog it opens is up.
    // Whatever `act` leaves open is closed, so a failure cannot hang the run.
    void WithDialog(Qt::Key key, Qt::KeyboardModifiers modifiers,
                    const std::function<void()>& act) {
        bool shown = false;
        QTimer::singleShot(0, this, [&] {
            if (!QTest::qWaitForWindowActive(FormA)) return FormA->done(0);
            shown = true;
            act();
            if (FormA->isVisible()) FormA->done(0);
        });
        // One key event, as the window system delivers it; a simulated click would
        // press the modifier keys first, and each of those opens the dialog too.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(window.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(window.get(), &release);
        QVERIFY(shown);
    }

    // Clicks a dialog button at a point where the animation is well inside the
    // drawing, so neither the next tick nor the one after starts over.
    void ClickWithTimeToSpare(QPushButton* button) {
        QTRY_VERIFY(DrawProgress >= 6 && DrawProgress <= 30);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        QVERIFY(drawings.isValid());
        oldDrawing = drawings.filePath(QStringLiteral("across.dxf"));
        newDrawing = drawings.filePath(QStringLiteral("upright.dxf"));
        WriteLine(oldDrawing, {-80, -40}, {80, -40}, 60);
        WriteLine(newDrawing, {60, -80}, {60, 80}, 70);
    }
    void init() {
        InstallDesktop(&desktop);
        desktop.answer.reset();
        state.emplace();
        Start();
    }
    void cleanup() {
        Stop();
        InstallDesktop(nullptr);
        state.reset();
    }

    void keysShowTheDialog_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier);
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier);
    }
    void keysShowTheDialog() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        WithDialog(Qt::Key(key), Qt::KeyboardModifiers(modifiers), [&] {
            QCOMPARE(FormA->LabelTitle->text(), Title);
            for (QPushButton* b :
                 {FormA->Button1, FormA->Button2, FormA->Button3, FormA->ButtonPlimsek})
                QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
            QCOMPARE(QString::fromStdU16String(HelpFileName),
                     ProgramDir + QStringLiteral("vudezuvuzev.rtf"));
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
            // The animation goes on behind the dialog.
            const std::int32_t progress = DrawProgress;
            QTRY_VERIFY(DrawProgress != progress);
            QTest::mouseClick(FormA->Button1, Qt::LeftButton);
            QVERIFY(!FormA->isVisible());
        });
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
        QVERIFY(window->isVisible());
    }

    // The tick after the choice still draws the old drawing and then reads the
    // new one; the tick after that draws the new one.
    void chosenDrawingIsDrawnFromTheTickAfterTheReload() {
        const int oldCount = PointCount;
        QTRY_COMPARE(Frame(), Shows::Old);
        desktop.answer = newDrawing;
        struct Tick {
            Shows frame;
            std::int32_t points;
        };
        QList<Tick> ticks;
        bool counting = false;
        OnEachTick([&] {
            if (counting && ticks.size() < 2) ticks.append({Frame(), PointCount});
        });
        WithDialog(Qt::Key_Space, Qt::NoModifier, [&] {
            ClickWithTimeToSpare(FormA->ButtonPlimsek);
            QVERIFY(!FormA->isVisible());
            QVERIFY(ReloadRequested);
            QCOMPARE(PointCount, oldCount); // nothing is read before the next tick
            counting = true;
        });
        QCOMPARE(QString::fromStdU16String(DrawingFileName), newDrawing);
        QTRY_COMPARE(ticks.size(), 2);
        QCOMPARE(ticks[0].frame, Shows::Old);
        QVERIFY(ticks[0].points != oldCount);
        QCOMPARE(ticks[1].frame, Shows::New);
        QVERIFY(!ReloadRequested);
        Stop();
        QCOMPARE(StoredFileName(), newDrawing);
    }

    void closeProgramEndsItAtTheNextTick() {
        capture.reset(); // no frame is looked at, and the window goes away
        int ticksAfterClick = -1;
        bool visibleAfterClick = false;
        OnEachTick([&] {
            if (ticksAfterClick >= 0 && ++ticksAfterClick == 1)
                visibleAfterClick = window->isVisible();
        });
        WithDialog(Qt::Key_A, Qt::NoModifier, [&] {
            QTest::mouseClick(FormA->Button3, Qt::LeftButton);
            QVERIFY(!FormA->isVisible());
            QVERIFY(QuitRequested);
            QVERIFY(window->isVisible());
            ticksAfterClick = 0;
        });
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(ticksAfterClick, 1);
        QVERIFY(!visibleAfterClick);
        const QString inUse = QString::fromStdU16String(DrawingFileName);
        Stop();
        QCOMPARE(StoredFileName(), inUse);
        QCOMPARE(inUse, oldDrawing);
    }

    // A name typed into the chooser need not exist: the reload at the next tick
    // fails in the error box, the old drawing stays, the new name is remembered.
    void missingChoiceFailsAtTheNextTickAndIsRemembered() {
        const QString absent = drawings.filePath(QStringLiteral("not-there.dxf"));
        desktop.answer = absent;
        const int oldCount = PointCount;
        int ticksAfterClick = -1;
        int ticksWhenBoxShowed = -1;
        ErrorBoxWatch watch;
        watch.whileOpen = [&] { ticksWhenBoxShowed = ticksAfterClick; };
        OnEachTick([&] {
            if (ticksAfterClick >= 0) ++ticksAfterClick;
        });
        WithDialog(Qt::Key_A, Qt::NoModifier, [&] {
            ClickWithTimeToSpare(FormA->ButtonPlimsek);
            QVERIFY(!FormA->isVisible());
            ticksAfterClick = 0;
        });
        QTRY_COMPARE(watch.count, 1);
        // Shown as soon as the very next tick, counted here too, has stopped.
        QCOMPARE(ticksWhenBoxShowed, 1);
        QVERIFY(!watch.text.isEmpty());
        QTRY_VERIFY(ticksAfterClick >= 3);
        QCOMPARE(watch.count, 1); // not retried
        QCOMPARE(PointCount, oldCount);
        QTRY_COMPARE(Frame(), Shows::Old);
        QCOMPARE(QString::fromStdU16String(DrawingFileName), absent);
        Stop();
        QCOMPARE(StoredFileName(), absent);
    }
};

int main(int argc, char* argv[]) {
    // Never the user's own settings.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    UseWholeDevicePixels();
    QApplication application(argc, argv);
    TestDialogWiring test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DialogWiring.moc"
