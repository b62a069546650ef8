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

// The first pixel from row `top` down, outside `skip`, that is neither black
// nor on the square's outline.
QString StrayPixel(const QImage& image, int top = 0, const QRect& skip = QRect()) {
    for (int y = top; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!OnOutline(x, y) && !PointerTip.contains(x, y) && !skip.contains(x, y) &&
                !IsBlack(image.pixel(x, y)))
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

// The dialog's bounds, not the chooser's and not the whole desktop's, which
// shows for a frame while the drawing's surface is made anew.
bool IsTheDialog(const QRect& bounds) {
    return bounds.width() > 300 && bounds.width() < 500 && bounds.height() < 250;
}

// Whether a check has held once. QTRY evaluates its condition again after it
// held, and the screen may have changed in between: a surface made anew
// shows what lies below it for a frame.
class HeldOnce {
public:
    template <typename Check> bool operator()(Check check) { return Held = Held || check(); }

private:
    bool Held = false;
};

// The complete square, 3-pixel lines 192 pixels apart, wherever it is.
bool IsTheSquare(const QRect& white) {
    const int side = 2 * Half + 3;
    return qAbs(white.width() - side) <= 2 && qAbs(white.height() - side) <= 2;
}

// Where `part` stands pixel for pixel within `area` of `image`; (-1, -1) if nowhere.
QPoint FindWithin(const QImage& image, const QRect& area, const QImage& part) {
    const auto matchesAt = [&](int left, int top) {
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (image.pixel(left + x, top + y) != part.pixel(x, y)) return false;
        return true;
    };
    for (int top = area.top(); top + part.height() <= area.bottom() + 1; ++top)
        for (int left = area.left(); left + part.width() <= area.right() + 1; ++left)
            if (matchesAt(left, top)) return QPoint(left, top);
    return QPoint(-1, -1);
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

// Weston on the Xvfb with one shell and one renderer ("gl", weston's own
// default, or "pixman"), for one test row.
class Weston {
public:
    explicit Weston(const QString& shell, const QString& renderer = QStringLiteral("gl"))
        : Desktop(shell.startsWith(QLatin1String("desktop"))) {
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
        QStringList arguments{QStringLiteral("--backend=x11-backend.so"),
                              QStringLiteral("--log=") +
                                  Runtime.filePath(QStringLiteral("weston.log")),
                              QStringLiteral("--shell=") + shell,
                              QStringLiteral("--width=%1").arg(OutputWidth),
                              QStringLiteral("--height=%1").arg(OutputHeight),
                              QStringLiteral("--socket=") + SocketName,
                              QStringLiteral("--config=") + config,
                              QStringLiteral("--idle-time=0")};
        // The X11 back end renders with OpenGL (Mesa's EGL here) unless told otherwise.
        if (renderer == QLatin1String("pixman")) arguments << QStringLiteral("--use-pixman");
        Process.start(QStringLiteral("weston"), arguments);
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
    QProcessEnvironment extra; // put in the client's environment besides

    QString SettingsFile() const { return config.path() + QStringLiteral("/Velmar/Plimsek.conf"); }

    void Start(const Weston& weston, const QString& program, const QStringList& arguments = {}) {
        Start(weston.ClientEnvironment(config.path()), program, arguments);
    }

    // The program on the test's own X server, which has no window manager.
    void StartOnX() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        Start(environment, QStringLiteral(PROGRAM), {});
    }

    void Start(QProcessEnvironment environment, const QString& program,
               const QStringList& arguments) {
        // Spelt as the read asks for it, so the exit's own "FileName" tells that it wrote.
        QSettings(SettingsFile(), QSettings::IniFormat)
            .setValue(QStringLiteral("Filename"), Square);
        environment.insert(extra);
        process.setProcessEnvironment(environment);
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
        return WaitUntilShowing();
    }
    QString WaitUntilShowing() {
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

// Weston ready and the program showing its drawing there: empty, else what
// went wrong.
QString ShowOn(Weston& weston, Client& program) {
    QString failure = weston.WaitUntilReady();
    if (failure.isEmpty()) failure = program.StartShowing(weston);
    return failure;
}

// Rows for both shells under each of the renderers given.
void AddShells(const QStringList& renderers = {QStringLiteral("gl")}) {
    QTest::addColumn<QString>("shell");
    QTest::addColumn<QString>("renderer");
    for (const QString& renderer : renderers)
        for (const char* shell : {"desktop-shell.so", "kiosk-shell.so"})
            QTest::addRow("%s, %s", shell, qPrintable(renderer))
                << QString::fromLatin1(shell) << renderer;
}

// The dialog's client area as the program draws it on X11 with no window
// manager, where the window is all client area: made once, for every row.
QImage X11DialogClient(QString* failure) {
    static QImage client;
    static QString failed;
    if (!client.isNull() || !failed.isEmpty()) {
        *failure = failed;
        return client;
    }
    Client program;
    program.StartOnX();
    failed = program.WaitUntilShowing();
    if (failed.isEmpty() &&
        !Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("a")}))
        failed = QStringLiteral("no key typed on X11");
    QRect dialog;
    QElapsedTimer clock;
    clock.start();
    while (failed.isEmpty() && !IsTheDialog(dialog = DialogBounds(Output()))) {
        if (clock.elapsed() > 10000) failed = QStringLiteral("no dialog on X11");
        QTest::qWait(50);
    }
    // Once it is drawn whole (the focus frame of its first button comes
    // later): two screenshots alike, 300 ms apart.
    QImage before;
    while (failed.isEmpty()) {
        const QImage image = Output();
        const QImage shown = image.copy(DialogBounds(image));
        if (shown == before) {
            client = shown;
            break;
        }
        if (clock.elapsed() > 20000) failed = QStringLiteral("the dialog on X11 never settled");
        before = shown;
        QTest::qWait(300);
    }
    *failure = failed;
    return client;
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT

private slots:
    void drawsFullScreenAndEndsInOrder_data() {
        AddShells({QStringLiteral("pixman"), QStringLiteral("gl")});
    }
    void drawsFullScreenAndEndsInOrder() {
        QFETCH(QString, shell);
        QFETCH(QString, renderer);
        Weston weston(shell, renderer);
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
        QFETCH(QString, renderer);
        Weston weston(shell, renderer);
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
        QFETCH(QString, renderer);
        Weston weston(shell, renderer);
        Client program;
        const QString showing = ShowOn(weston, program);
        QVERIFY2(showing.isEmpty(), qPrintable(showing));

        QVERIFY(weston.Type(QStringLiteral("a")));
        HeldOnce shown;
        QTRY_VERIFY_WITH_TIMEOUT(shown([] { return IsTheDialog(DialogBounds(Output())); }), 10000);
        QTest::qWait(300); // its caption is drawn once the shell has configured it
        const QImage image = Output();
        const QRect dialog = DialogBounds(image);
        const QList<QRect> marks = CaptionMarks(image, dialog);
        QStringList found;
        for (const QRect& mark : marks)
            found << Describe(mark);
        QVERIFY2(marks.size() == 1, qPrintable(QStringLiteral("dialog at %1, caption marks: %2")
                                                   .arg(Describe(dialog), found.join(", "))));
        QVERIFY2(marks.front().left() > dialog.center().x(), qPrintable(found.join(", ")));
        // Its frame's lower border is of the frame's colour throughout, below
        // the client area and so below the buttons.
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
        HeldOnce closed;
        QTRY_VERIFY_WITH_TIMEOUT(closed([] { return DialogBounds(Output()).isNull(); }), 10000);
        PointerAway();
        QTest::qWait(KeyboardsTurn);
        QVERIFY(weston.Type(QStringLiteral("Escape")));
        const QString ended = program.EndedWell(10000);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
        QCOMPARE(program.Remembered(), Square);
    }

    // Wherever nothing is drawn the screen is opaque black, while a dialog is
    // open and after it, under either renderer: the drawing's surface is made
    // anew when the keyboard is asked back, and each one it has is opaque.
    // A second dialog opens only once the drawing has the keyboard again, so
    // what shows round it is the surface the drawing has then.
    void backgroundStaysOpaqueBlack_data() { AddShells(); }
    void backgroundStaysOpaqueBlack() {
        QFETCH(QString, shell);
        QFETCH(QString, renderer);
        Weston weston(shell, renderer);
        Client program;
        const QString showing = ShowOn(weston, program);
        QVERIFY2(showing.isEmpty(), qPrintable(showing));

        QString stray;
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(weston.Type(QStringLiteral("a")));
            QImage image;
            HeldOnce shown;
            QTRY_VERIFY2_WITH_TIMEOUT(
                shown([&] { return IsTheDialog(DialogBounds(image = Output())); }),
                qPrintable(QStringLiteral("dialog %1 not shown").arg(round)), 10000);
            // Below the desktop shell's panel, which is another matter.
            stray = StrayPixel(image, PanelHeight, DialogBounds(image));
            QVERIFY2(stray.isEmpty(),
                     qPrintable(QStringLiteral("round the dialog %1: %2").arg(round).arg(stray)));
            QVERIFY(weston.Type(QStringLiteral("Return")));
            QTest::qWait(KeyboardsTurn);
            HeldOnce black;
            QTRY_VERIFY2_WITH_TIMEOUT(
                black([&] { return (stray = StrayPixel(Output())).isEmpty(); }),
                qPrintable(QStringLiteral("after the dialog %1: %2").arg(round).arg(stray)), 10000);
        }
        QVERIFY(weston.Type(QStringLiteral("Escape")));
        const QString ended = program.EndedWell(10000);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
    }

    // The client area of the dialog is the one it has on X11, pixel for pixel
    // and the buttons whole; the frame drawn here lies round it, the caption
    // bar with its close box above it.
    void dialogClientAreaIsAsOnX11_data() { AddShells(); }
    void dialogClientAreaIsAsOnX11() {
        QFETCH(QString, shell);
        QFETCH(QString, renderer);
        QString failure;
        const QImage client = X11DialogClient(&failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        Weston weston(shell, renderer);
        Client program;
        const QString showing = ShowOn(weston, program);
        QVERIFY2(showing.isEmpty(), qPrintable(showing));
        QVERIFY(weston.Type(QStringLiteral("a")));
        // Its caption and the focus frame come once the shell has configured it.
        QImage image;
        QRect dialog;
        QPoint at;
        const auto found = [&] {
            image = Output();
            dialog = DialogBounds(image);
            at = FindWithin(image, dialog, client);
            return at.x() >= 0;
        };
        HeldOnce shown;
        QTRY_VERIFY_WITH_TIMEOUT(shown([] { return IsTheDialog(DialogBounds(Output())); }), 10000);
        HeldOnce seen;
        QTRY_VERIFY2_WITH_TIMEOUT(
            seen(found),
            qPrintable(QStringLiteral("X11's client area of %1x%2 is nowhere in "
                                      "the dialog at %3")
                           .arg(client.width())
                           .arg(client.height())
                           .arg(Describe(dialog))),
            10000);
        const QRect inside(at, client.size());
        const QList<QRect> marks = CaptionMarks(image, dialog);
        QVERIFY2(inside.left() > dialog.left() && inside.right() < dialog.right() &&
                     inside.bottom() < dialog.bottom() && marks.size() == 1 &&
                     marks.front().bottom() < inside.top(),
                 qPrintable(QStringLiteral("client area at %1 in the dialog at %2")
                                .arg(Describe(inside), Describe(dialog))));

        QVERIFY(weston.Type(QStringLiteral("Return")));
        HeldOnce closed;
        QTRY_VERIFY_WITH_TIMEOUT(closed([] { return DialogBounds(Output()).isNull(); }), 10000);
        QTest::qWait(KeyboardsTurn);
        QVERIFY(weston.Type(QStringLiteral("Escape")));
        const QString ended = program.EndedWell(10000);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
    }

    // A window that has the keyboard already when it asks for it is left as
    // it is: not presented again, its one surface kept. Weston hands the
    // keyboard back to no window of the program's when a box closes, so a
    // client of the test's own asks for it while it has it.
    void windowWithTheKeyboardIsNotPresentedAgain_data() { AddShells(); }
    void windowWithTheKeyboardIsNotPresentedAgain() {
        QFETCH(QString, shell);
        QFETCH(QString, renderer);
        Weston weston(shell, renderer);
        const QString notReady = weston.WaitUntilReady();
        QVERIFY2(notReady.isEmpty(), qPrintable(notReady));
        Client probe;
        probe.Start(weston, QStringLiteral(KEYBOARD_PROBE));
        const QString ended = probe.EndedWell(30000);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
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
        Client program;
        const QString showing = ShowOn(weston, program);
        QVERIFY2(showing.isEmpty(), qPrintable(showing));

        const auto shows = [](const QString& what) {
            const QRect bounds = DialogBounds(Output());
            if (what == QLatin1String("drawing")) return bounds.isNull();
            const bool chooser = bounds.height() > 250; // the dialog is 224 pixels high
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
            HeldOnce shown;
            QTRY_VERIFY2_WITH_TIMEOUT(shown([&] { return shows(what); }), qPrintable(step), 10000);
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
