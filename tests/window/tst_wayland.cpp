// The real programs on Qt's Wayland platform, under weston with its desktop
// shell (client-side window decorations, a panel) and with its kiosk shell
// (every window full screen, the keyboard handed on by the shell). Weston's
// X11 back end runs inside an Xvfb of this test's own, so a screenshot of that
// X screen is what the Wayland output shows, and keys sent to weston's X window
// are the keys a user types.

#include "../CatchesSignal.h"
#include "OwnXServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

using plimsek::test::Catches;

namespace {

constexpr int OutputWidth = 640;
constexpr int OutputHeight = 480;
const QString SocketName = QStringLiteral("plimsek-test");
const QString Square = QStringLiteral(FIXTURES "/square.dxf");

// square.dxf is a square from (-2, -2) to (2, 2) drawing units. The shorter
// side of a 640 x 480 area spans 10 units, so one unit is 48 pixels and the
// square's edges are 96 pixels from the centre.
constexpr int CentreX = OutputWidth / 2;
constexpr int CentreY = OutputHeight / 2;
constexpr int Half = 96;
constexpr int Band = 3; // the line's width, and a pixel either side for rounding
// The desktop shell's panel along the top, left alone by the checks below.
constexpr int PanelHeight = 32;
// After a window closes the keyboard may follow a moment later: the program
// gives the compositor 150 ms to hand it on before it asks for it itself.
constexpr int KeyboardsTurn = 400; // ms
// Weston's X11 output can stop repainting for ten seconds on a loaded machine.
constexpr int FirstFrame = 20000; // ms

bool IsBlack(QRgb p) {
    return qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0;
}
bool IsWhite(QRgb p) {
    return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255;
}
bool IsDark(QRgb p) {
    return qGray(p) < 128;
}

bool OnOutline(int x, int y) {
    const int dx = qAbs(x - CentreX);
    const int dy = qAbs(y - CentreY);
    return (qAbs(dx - Half) <= Band && dy <= Half + Band) ||
           (qAbs(dy - Half) <= Band && dx <= Half + Band);
}

QImage Output() {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, 0, 0, OutputWidth, OutputHeight)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where weston's pointer is kept (see PointerAway), its tip in view.
const QRect PointerTip(OutputWidth - 4, OutputHeight - 4, 4, 4);

// The first pixel that is neither black nor on the square's outline.
QString StrayPixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!OnOutline(x, y) && !PointerTip.contains(x, y) && !IsBlack(image.pixel(x, y)))
                return QStringLiteral("(%1, %2) is #%3")
                    .arg(x)
                    .arg(y)
                    .arg(image.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'));
    return QString();
}

// Below the panel and away from the pointer, the bounds of the pixels that
// pass the test.
template <typename Test> QRect BoundsOf(const QImage& image, Test test) {
    QRect bounds;
    for (int y = PanelHeight; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!PointerTip.contains(x, y) && test(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The drawing is white on black; a window round it, or the dialog, is neither.
QRect DialogBounds(const QImage& image) {
    return BoundsOf(image, [](QRgb p) { return !IsBlack(p) && !IsWhite(p); });
}

// The complete square, 3-pixel lines 192 pixels apart, wherever it is.
bool IsTheSquare(const QRect& white) {
    const int side = 2 * Half + 3;
    return qAbs(white.width() - side) <= 2 && qAbs(white.height() - side) <= 2;
}

// What the caption bar holds: the dark marks (buttons, a caption's text) in
// the rows of the dialog above its title's text, each as its bounds.
QList<QRect> CaptionMarks(const QImage& image, const QRect& dialog) {
    int titleTop = dialog.top();
    const auto darkInMiddle = [&](int y) {
        for (int x = dialog.left() + dialog.width() / 4; x < dialog.right() - dialog.width() / 4;
             ++x)
            if (IsDark(image.pixel(x, y))) return true;
        return false;
    };
    while (titleTop <= dialog.bottom() && !darkInMiddle(titleTop))
        ++titleTop;
    const QRect strip(dialog.left(), dialog.top(), dialog.width(), titleTop - dialog.top());

    QList<QRect> marks;
    std::vector<bool> seen(size_t(strip.width()) * size_t(qMax(strip.height(), 0)));
    const auto index = [&](QPoint p) {
        return size_t(p.y() - strip.top()) * size_t(strip.width()) + size_t(p.x() - strip.left());
    };
    for (int y = strip.top(); y <= strip.bottom(); ++y)
        for (int x = strip.left(); x <= strip.right(); ++x) {
            if (seen[index({x, y})] || !IsDark(image.pixel(x, y))) continue;
            QRect mark;
            QList<QPoint> todo{{x, y}};
            seen[index({x, y})] = true;
            while (!todo.isEmpty()) {
                const QPoint p = todo.takeLast();
                mark |= QRect(p, QSize(1, 1));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q = p + QPoint(dx, dy);
                        if (!strip.contains(q) || seen[index(q)] || !IsDark(image.pixel(q)))
                            continue;
                        seen[index(q)] = true;
                        todo.append(q);
                    }
            }
            // The frame's rounded corners blend into the black round it.
            if (mark.left() > dialog.left() && mark.right() < dialog.right()) marks.append(mark);
        }
    return marks;
}

// Runs an X tool on the test's own display.
bool Tool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    if (!tool.waitForFinished(5000) || tool.exitCode() != 0) return false;
    if (output != nullptr) *output = tool.readAllStandardOutput().trimmed();
    return true;
}

// In the output's last pixel, where weston's pointer shows no more than its
// tip; elsewhere weston would draw it over the screenshots once the dialog
// makes it visible.
void PointerAway() {
    Tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(OutputWidth - 1),
                                     QString::number(OutputHeight - 1)});
}

// Weston on the Xvfb with one shell, for one test row.
class Weston {
public:
    explicit Weston(const QString& shell) : Desktop(shell.startsWith(QLatin1String("desktop"))) {
        if (!Runtime.isValid() ||
            !QFile::setPermissions(Runtime.path(),
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        Process.setProcessEnvironment(environment);
        // Weston's defaults but for its on-screen keyboard, which would come up
        // over the screen whenever a text box has the keyboard.
        const QString config = Runtime.filePath(QStringLiteral("weston.ini"));
        QFile ini(config);
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[input-method]\npath=\n") < 0) return;
        ini.close();
        Process.setStandardOutputFile(QProcess::nullDevice());
        Process.setStandardErrorFile(QProcess::nullDevice());
        Process.start(QStringLiteral("weston"),
                      {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                       QStringLiteral("--log=") + Runtime.filePath(QStringLiteral("weston.log")),
                       QStringLiteral("--shell=") + shell,
                       QStringLiteral("--width=%1").arg(OutputWidth),
                       QStringLiteral("--height=%1").arg(OutputHeight),
                       QStringLiteral("--socket=") + SocketName,
                       QStringLiteral("--config=") + config, QStringLiteral("--idle-time=0")});
    }
    ~Weston() {
        if (Process.state() == QProcess::NotRunning) return;
        Process.terminate();
        if (!Process.waitForFinished(5000)) Process.kill();
        Process.waitForFinished(5000);
    }

    // Waits until clients can connect and keys reach it; false with a reason.
    QString WaitUntilReady() {
        if (!Process.waitForStarted()) return QStringLiteral("weston is not installed");
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(Runtime.filePath(SocketName)) || Window.isEmpty()) {
            if (clock.elapsed() > 10000 || Process.state() != QProcess::Running) {
                QFile log(Runtime.filePath(QStringLiteral("weston.log")));
                return QStringLiteral("weston did not start: ") +
                       QString::fromLocal8Bit(log.open(QIODevice::ReadOnly) ? log.readAll() : "");
            }
            QTest::qWait(50);
            if (Window.isEmpty())
                Tool(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--classname"),
                      QStringLiteral("weston")},
                     &Window);
        }
        // Given the X server's keyboard now, before any client, so that the
        // first key typed does not come with a change of focus.
        if (!Tool(QStringLiteral("xdotool"),
                  {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                   QString::fromLatin1(Window)}))
            return QStringLiteral("weston's window takes no keyboard");
        // The desktop shell's own client draws the desktop; until it has, a
        // window of ours may be placed and stacked as if there were none.
        while (Desktop && IsBlack(Output().pixel(CentreX, CentreY))) {
            if (clock.elapsed() > 10000) return QStringLiteral("weston's desktop is not drawn");
            QTest::qWait(50);
        }
        // Weston follows the X pointer only once it has entered its window.
        Tool(QStringLiteral("xdotool"),
             {QStringLiteral("mousemove"), QString::number(OutputWidth + 10),
              QString::number(OutputHeight + 10)});
        PointerAway();
        return QString();
    }

    QProcessEnvironment ClientEnvironment(const QString& configHome) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), SocketName);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        environment.remove(QStringLiteral("DISPLAY")); // Wayland or nothing
        return environment;
    }

    // A key typed on weston's keyboard, whatever has the X server's focus.
    bool Type(const QString& key) const {
        return Tool(QStringLiteral("xdotool"),
                    {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     QString::fromLatin1(Window), QStringLiteral("key"), key});
    }

    bool TypeText(const QString& text) const {
        return Tool(QStringLiteral("xdotool"),
                    {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                     QString::fromLatin1(Window), QStringLiteral("type"), text});
    }

    // A click of weston's pointer; PointerAway() puts it back.
    bool Click(QPoint at) const {
        return Tool(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("1")});
    }

private:
    const bool Desktop;    // the desktop shell, else the kiosk shell
    QTemporaryDir Runtime; // weston's XDG_RUNTIME_DIR, which must be the user's alone
    QProcess Process;
    QByteArray Window; // weston's output window on the Xvfb, which takes the keys
};

// One of the programs as a Wayland client of weston, with settings of its own.
struct Client {
    QTemporaryDir config;
    QProcess process;

    QString SettingsFile() const { return config.path() + QStringLiteral("/Velmar/Plimsek.conf"); }

    void Start(const Weston& weston, const QString& program, const QStringList& arguments = {}) {
        // Spelt as the read asks for it, so the exit's own "FileName" tells that it wrote.
        QSettings(SettingsFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("Filename"), Square);
        process.setProcessEnvironment(weston.ClientEnvironment(config.path()));
        process.start(program, arguments);
    }
    ~Client() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(5000);
    }

    QString Errors() { return QString::fromLocal8Bit(process.readAllStandardError()); }

    // Ended by itself with status 0, and its own words if not.
    QString EndedWell(int milliseconds) {
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(milliseconds))
            return QStringLiteral("still running after %1 ms").arg(milliseconds);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return QStringLiteral("ended with status %1 (%2): %3")
                .arg(process.exitCode())
                .arg(process.exitStatus() == QProcess::CrashExit ? "crashed" : "exited")
                .arg(Errors());
        return QString();
    }

    // Starts the program and waits until some of the drawing shows: empty,
    // else what was seen instead.
    QString StartShowing(const Weston& weston) {
        Start(weston, QStringLiteral(PROGRAM));
        if (!process.waitForStarted()) return QStringLiteral("the program did not start");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < FirstFrame && process.state() == QProcess::Running) {
            if (!BoundsOf(Output(), IsWhite).isNull()) return QString();
            QTest::qWait(50);
        }
        return process.state() == QProcess::Running
                   ? QStringLiteral("nothing drawn after %1 ms").arg(clock.elapsed())
                   : EndedWell(0);
    }

    QString Remembered() const {
        return QSettings(SettingsFile(), QSettings::IniFormat)
            .value(QStringLiteral("FileName"))
            .toString();
    }
};

void AddShells() {
    QTest::addColumn<QString>("shell");
    QTest::newRow("desktop shell") << QStringLiteral("desktop-shell.so");
    QTest::newRow("kiosk shell") << QStringLiteral("kiosk-shell.so");
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT

private slots:
    void drawsFullScreenAndEndsInOrder_data() { AddShells(); }
    void drawsFullScreenAndEndsInOrder() {
        QFETCH(QString, shell);
        Weston weston(shell);
        const QString notReady = weston.WaitUntilReady();
        QVERIFY2(notReady.isEmpty(), qPrintable(notReady));
        // With the desktop shell's desktop drawn, a black output later means
        // the program covers it.
        QVERIFY(shell.startsWith(QLatin1String("kiosk")) || !IsBlack(Output().pixel(5, 5)));

        Client program;
        program.Start(weston, QStringLiteral(PROGRAM));
        QVERIFY(program.process.waitForStarted());

        // The square is drawn a few entries per tick and starts over when it is
        // complete, so each edge shows in some frames; every frame is black
        // everywhere else, the desktop's panel and background included.
        bool seen[4] = {};
        QString stray = QStringLiteral("nothing shown yet");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < FirstFrame && program.process.state() == QProcess::Running &&
               !(stray.isEmpty() && seen[0] && seen[1] && seen[2] && seen[3])) {
            QTest::qWait(50);
            const QImage image = Output();
            stray = StrayPixel(image);
            if (!stray.isEmpty()) continue;
            seen[0] |= IsWhite(image.pixel(CentreX, CentreY - Half)); // upper edge
            seen[1] |= IsWhite(image.pixel(CentreX, CentreY + Half)); // lower edge
            seen[2] |= IsWhite(image.pixel(CentreX - Half, CentreY)); // left edge
            seen[3] |= IsWhite(image.pixel(CentreX + Half, CentreY)); // right edge
        }
        QVERIFY2(program.process.state() == QProcess::Running, qPrintable(program.Errors()));
        QVERIFY2(stray.isEmpty(), qPrintable(stray));
        QVERIFY(seen[0] && seen[1] && seen[2] && seen[3]);

        QTRY_VERIFY_WITH_TIMEOUT(Catches(program.process.processId(), SIGTERM), 10000);
        ::kill(static_cast<pid_t>(program.process.processId()), SIGTERM);
        const QString ended = program.EndedWell(10000);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
        const QSettings written(program.SettingsFile(), QSettings::IniFormat);
        QCOMPARE(written.childKeys(), QStringList{QStringLiteral("FileName")});
        QCOMPARE(program.Remembered(), Square);
    }

    // The display mode in a window of its own: framed by the desktop shell,
    // made full screen by the kiosk shell, the drawing fitted to it either way.
    void saverDrawsInAWindowOfItsOwn_data() { AddShells(); }
    void saverDrawsInAWindowOfItsOwn() {
        QFETCH(QString, shell);
        Weston weston(shell);
        const QString notReady = weston.WaitUntilReady();
        QVERIFY2(notReady.isEmpty(), qPrintable(notReady));

        Client saver;
        saver.Start(weston, QStringLiteral(SAVER),
                    {QStringLiteral("--window"), QStringLiteral("--drawing"), Square});
        QVERIFY(saver.process.waitForStarted());
        QRect white;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < FirstFrame && saver.process.state() == QProcess::Running &&
               !IsTheSquare(white)) {
            QTest::qWait(50);
            white = BoundsOf(Output(), IsWhite);
        }
        QVERIFY2(saver.process.state() == QProcess::Running, qPrintable(saver.EndedWell(0)));
        QVERIFY2(IsTheSquare(white), qPrintable(QStringLiteral("white within ") + Describe(white)));

        QTRY_VERIFY_WITH_TIMEOUT(Catches(saver.process.processId(), SIGTERM), 10000);
        ::kill(static_cast<pid_t>(saver.process.processId()), SIGTERM);
        const QString ended = saver.EndedWell(10000);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
    }
    // Under either shell the client draws the dialog's caption bar. It holds a
    // close box and nothing else (no minimise, which would hide the modal
    // dialog for good), and the close box acts as "OK".
    void dialogCaptionHasOnlyTheCloseBox_data() { AddShells(); }
    void dialogCaptionHasOnlyTheCloseBox() {
        QFETCH(QString, shell);
        Weston weston(shell);
        const QString notReady = weston.WaitUntilReady();
        QVERIFY2(notReady.isEmpty(), qPrintable(notReady));
        Client program;
        const QString drawing = program.StartShowing(weston);
        QVERIFY2(drawing.isEmpty(), qPrintable(drawing));

        QVERIFY(weston.Type(QStringLiteral("a")));
        QRect dialog;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = DialogBounds(Output())).width() > 300, 10000);
        QTest::qWait(300); // its caption is drawn once the shell has configured it
        const QImage image = Output();
        dialog = DialogBounds(image);
        const QList<QRect> marks = CaptionMarks(image, dialog);
        QStringList found;
        for (const QRect& mark : marks)
            found << Describe(mark);
        QVERIFY2(marks.size() == 1, qPrintable(QStringLiteral("dialog at %1, caption marks: %2")
                                                   .arg(Describe(dialog), found.join(", "))));
        QVERIFY2(marks.front().left() > dialog.center().x(), qPrintable(found.join(", ")));
        // Its frame's lower border, of the frame's colour throughout, lies over
        // the lower edge of the buttons, as a window manager's frame would.
        const QRgb frame = image.pixel(dialog.left() + 1, dialog.center().y());
        QStringList across;
        for (int y = dialog.bottom() - 2; y <= dialog.bottom(); ++y)
            for (int x = dialog.left(); x <= dialog.right(); ++x)
                if (image.pixel(x, y) != frame && across.size() < 5)
                    across << QStringLiteral("%1,%2 #%3")
                                  .arg(x)
                                  .arg(y)
                                  .arg(image.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'));
        QVERIFY2(across.isEmpty(), qPrintable(QStringLiteral("lower border of %1 #%2 holds %3")
                                                  .arg(Describe(dialog))
                                                  .arg(frame & 0xffffff, 6, 16, QLatin1Char('0'))
                                                  .arg(across.join(", "))));

        QVERIFY(weston.Click(marks.front().center()));
        QTRY_VERIFY_WITH_TIMEOUT(DialogBounds(Output()).isNull(), 5000);
        PointerAway();
        QTest::qWait(KeyboardsTurn);
        QVERIFY(weston.Type(QStringLiteral("Escape")));
        const QString ended = program.EndedWell(10000);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
        QCOMPARE(program.Remembered(), Square);
    }

    // When the dialog or an error box closes the keyboard goes back to the
    // drawing, and when the chooser is cancelled to the dialog, whether the
    // shell hands it on or leaves it with no window. Each key waits for what it
    // brings up: a box (the dialog, an error box), the chooser or the drawing.
    void keysGoBackWhereTheyWere_data() {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("remembered");
        const QStringList ok{"a>box", "Return>drawing"}; // "OK" has the focus
        // Left wraps round to "Plimsek", Right back to "OK".
        const QStringList cancelled{"a>box",      "Left",  "space>chooser",
                                    "Escape>box", "Right", "Return>drawing"};
        // The reload at the next tick fails and shows its error box over the drawing.
        const QStringList missing{"a>box",           "Left",       "space>chooser",
                                  "type absent.dxf", "Return>box", "Return>drawing"};
        for (const char* shell : {"desktop-shell.so", "kiosk-shell.so"}) {
            const QString name = QString::fromLatin1(shell);
            QTest::addRow("%s, OK", shell) << name << ok << Square;
            QTest::addRow("%s, chooser cancelled", shell) << name << cancelled << Square;
            QTest::addRow("%s, error box", shell)
                << name << missing << QStringLiteral(FIXTURES "/absent.dxf");
        }
    }
    void keysGoBackWhereTheyWere() {
        QFETCH(QString, shell);
        QFETCH(QStringList, keys);
        QFETCH(QString, remembered);
        Weston weston(shell);
        const QString notReady = weston.WaitUntilReady();
        QVERIFY2(notReady.isEmpty(), qPrintable(notReady));
        Client program;
        const QString drawing = program.StartShowing(weston);
        QVERIFY2(drawing.isEmpty(), qPrintable(drawing));

        const auto shows = [](const QString& what) {
            const QRect bounds = DialogBounds(Output());
            if (what == QLatin1String("drawing")) return bounds.isNull();
            const bool chooser = bounds.height() > 250; // the dialog is 191 pixels high
            return bounds.width() > 100 && chooser == (what == QLatin1String("chooser"));
        };
        for (const QString& step : keys) {
            const QString typed = step.section(QLatin1Char('>'), 0, 0);
            if (typed.startsWith(QLatin1String("type ")))
                QVERIFY(weston.TypeText(typed.mid(5)));
            else
                QVERIFY(weston.Type(typed));
            const QString what = step.section(QLatin1Char('>'), 1);
            if (what.isEmpty()) continue;
            QTRY_VERIFY2_WITH_TIMEOUT(shows(what), qPrintable(step), 10000);
            QTest::qWait(KeyboardsTurn);
        }
        // Escape ends the program once the drawing has the keyboard.
        QVERIFY(weston.Type(QStringLiteral("Escape")));
        const QString ended = program.EndedWell(10000);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
        QCOMPARE(program.Remembered(), remembered);
    }
};

int main(int argc, char* argv[]) {
    const plimsek::test::OwnXServer server;
    if (server.Display().isEmpty()) {
        qCritical("Xvfb could not be started");
        return 1;
    }
    qputenv("DISPLAY", server.Display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    TestWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
